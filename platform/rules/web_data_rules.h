// Whether the website-data folders can be used, what SQLite's check of a store means, and the name a bad store
// is moved aside under. Decisions only: what is on disk comes in through the caller's look at a path.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quendal::platform {

// What one look at a path found.
struct PathLook {
    enum class Kind { Missing, Folder, Other };
    Kind kind = Kind::Missing;
    // The process may make and remove entries in it (a folder) or write it (anything else).
    bool writable = false;
};

struct FolderProblem {
    enum class Why { NotAFolder, NotWritable };
    std::string path; // the path that is in the way, which may be above the folder asked about
    Why why = Why::NotAFolder;
    friend bool operator==(const FolderProblem&, const FolderProblem&) = default;
};

// The path above `path` ("/a/b" for "/a/b/c", "/" for "/a"), or empty at the top or for a relative name.
inline std::string parent_path(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.find_last_of('/');
    if (slash == std::string_view::npos || path == "/")
        return {};
    if (slash == 0)
        return "/";
    std::string_view parent = path.substr(0, slash);
    while (parent.size() > 1 && parent.back() == '/')
        parent.remove_suffix(1);
    return std::string(parent);
}

// Why the engine could not keep its data in the folder `path`, or nothing when it can: the folder is there and
// writable, or it is missing and the nearest path above it that exists is a writable folder, so that it can
// be made. Anything else in the way, a file where a folder should be above all, is the problem, as is a
// path with no existing folder above it at all. `look(path)` returns a PathLook.
template <typename Look> std::optional<FolderProblem> folder_problem(std::string path, Look&& look)
{
    for (; !path.empty(); path = parent_path(path)) {
        const PathLook seen = look(path);
        if (seen.kind == PathLook::Kind::Missing)
            continue;
        if (seen.kind == PathLook::Kind::Other)
            return FolderProblem{path, FolderProblem::Why::NotAFolder};
        if (!seen.writable)
            return FolderProblem{path, FolderProblem::Why::NotWritable};
        return std::nullopt;
    }
    return FolderProblem{"/", FolderProblem::Why::NotWritable};
}

// SQLite's result codes that the meaning of a check turns on, numbered as the library numbers them
// (the backend that asks SQLite holds them to its header).
namespace sqlite_result {
inline constexpr int busy = 5;
inline constexpr int locked = 6;
inline constexpr int readonly = 8;
inline constexpr int corrupt = 11;
inline constexpr int notadb = 26;
inline constexpr int row = 100;
// A read-only connection found a hot journal, which only a writer may roll back.
inline constexpr int readonly_rollback = readonly | (3 << 8);
} // namespace sqlite_result

// What "PRAGMA quick_check" on a store answered: the extended result code of the open, the statement or its
// first step, whichever ended the check (sqlite_result::row when the check ran), and the first row's text.
struct QuickCheck {
    int code = 0;
    std::string first_row;
};

enum class StoreState {
    Sound,
    // Anything else in the first row, or SQLite itself calls the file no database or a malformed one: the
    // engine would keep nothing in it, so it is moved aside.
    Damaged,
    // Another program holds it locked: it is not ours to judge while it is being written, so it stays.
    InUse,
    // A hot journal that a read-only connection may not roll back: a private copy must be checked, where
    // SQLite recovers it as the engine's own first open would.
    Recover,
    // The check itself could not run (no memory, a read error, nowhere to copy to): nothing is known
    // against the store, so it stays.
    Unchecked,
};

// What one quick check says about the store it ran on.
inline StoreState quick_check_meaning(const QuickCheck& check)
{
    if (check.code == sqlite_result::row)
        return check.first_row == "ok" ? StoreState::Sound : StoreState::Damaged;
    if (check.code == sqlite_result::readonly_rollback)
        return StoreState::Recover;
    switch (check.code & 0xff) {
    case sqlite_result::corrupt:
    case sqlite_result::notadb:
        return StoreState::Damaged;
    case sqlite_result::busy:
    case sqlite_result::locked:
        return StoreState::InUse;
    default:
        return StoreState::Unchecked;
    }
}

// The first bytes of a store that store_needs_copy() reads: the header up to its format versions.
inline constexpr std::size_t sqlite_versions_end = 20;

// Whether a store is checked on a private copy rather than where it lies: when its header says write-ahead
// logging (format version 2) or a -wal lies beside it, even a read-only connection makes the -wal and -shm
// that are missing and writes the -shm that is there. `head` is the file's first bytes, `has_wal` whether a
// -wal is there.
inline bool store_needs_copy(std::span<const unsigned char> head, bool has_wal)
{
    if (has_wal)
        return true;
    return head.size() >= sqlite_versions_end && (head[18] == 2 || head[19] == 2);
}

// "<name>.corrupt-YYYYMMDD-HHMMSS" for a store found bad at local time `when`; a second one in the same second
// gets "-2", and so on, so that no earlier copy is ever overwritten.
inline std::string moved_aside_name(std::string_view name, const std::tm& when, int attempt = 1)
{
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &when);
    std::string aside = std::string(name) + ".corrupt-" + stamp;
    if (attempt > 1)
        aside += "-" + std::to_string(attempt);
    return aside;
}

} // namespace quendal::platform
