// Whether the website-data folders can be used, whether a store file is an SQLite database, and the name a bad
// store is moved aside under. Decisions only: what is on disk comes in through the caller's look at a path.
#pragma once

#include <cstdint>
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

// The first bytes of a store file that sqlite_store_sound() reads: the database header and the b-tree page
// header of the first page right after it.
inline constexpr std::size_t sqlite_head_size = 108;

// Whether a file of `size` bytes that begins with `head` can be an SQLite database: empty (the engine makes
// a fresh database in it), or with the format's magic, a page size the format allows, format versions it
// knows, its fixed payload fractions, a whole number of pages, and a table b-tree on the first page.
// A file that fails is one the engine cannot open; one that passes may still be damaged further in.
inline bool sqlite_store_sound(std::span<const unsigned char> head, std::uint64_t size)
{
    if (size == 0)
        return true;
    if (head.size() < sqlite_head_size || size < 512)
        return false;
    static constexpr std::string_view magic{"SQLite format 3\0", 16};
    if (std::string_view(reinterpret_cast<const char*>(head.data()), magic.size()) != magic)
        return false;
    const std::uint32_t raw_page = (std::uint32_t{head[16]} << 8) | head[17];
    const std::uint32_t page = raw_page == 1 ? 65536 : raw_page;
    if (page < 512 || page > 65536 || (page & (page - 1)) != 0)
        return false;
    // 1 is the rollback journal, 2 the write-ahead log.
    for (const unsigned char version : {head[18], head[19]})
        if (version != 1 && version != 2)
            return false;
    if (head[21] != 64 || head[22] != 32 || head[23] != 32)
        return false;
    if (size % page != 0)
        return false;
    // Page 1 is the schema table's root: a table b-tree leaf (13) or interior page (5).
    return head[100] == 13 || head[100] == 5;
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
