// Whether the website-data folders can be used. Decisions only: what is on disk comes in through the caller's
// look at a path.
#pragma once

#include <optional>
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

} // namespace quendal::platform
