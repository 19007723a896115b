// Which data folders the engine can use.
#include "platform/web_data_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quendal::platform {
namespace {

using Kind = PathLook::Kind;
using Why = FolderProblem::Why;

// A disk described path by path; anything not listed is missing.
struct Disk {
    std::map<std::string, PathLook> paths;
    PathLook operator()(const std::string& path) const
    {
        auto found = paths.find(path);
        return found == paths.end() ? PathLook{} : found->second;
    }
};

constexpr PathLook folder{Kind::Folder, true};
constexpr PathLook locked_folder{Kind::Folder, false};
constexpr PathLook file{Kind::Other, true};

struct FolderCase {
    const char* name;
    Disk disk;
    std::string asked;
    std::optional<FolderProblem> expected;
};

TEST(FolderProblem, AFolderIsUsableWhenItOrWhatCanMakeItIsAWritableFolder)
{
    const Disk home{{{"/", locked_folder}, {"/home", locked_folder}, {"/home/u", folder},
                     {"/home/u/.local", folder}, {"/home/u/.local/share", folder}}};
    Disk data_is_file = home;
    data_is_file.paths["/home/u/.local/share/quendal"] = file;
    Disk data_locked = home;
    data_locked.paths["/home/u/.local/share/quendal"] = locked_folder;
    Disk share_locked = home;
    share_locked.paths["/home/u/.local/share"] = locked_folder;
    Disk sub_is_file = home;
    sub_is_file.paths["/home/u/.local/share/quendal"] = folder;
    sub_is_file.paths["/home/u/.local/share/quendal/mediakeys"] = file;
    Disk nothing_at_all;

    const std::vector<FolderCase> cases = {
        {"there already", home, "/home/u/.local/share", std::nullopt},
        {"missing, made in a writable folder", home, "/home/u/.local/share/quendal", std::nullopt},
        {"several levels missing", home, "/home/u/.local/share/quendal/mediakeys/v1", std::nullopt},
        {"a trailing slash changes nothing", home, "/home/u/.local/share/quendal/", std::nullopt},
        {"a file where the folder should be", data_is_file, "/home/u/.local/share/quendal",
         FolderProblem{"/home/u/.local/share/quendal", Why::NotAFolder}},
        {"a file above the folder", data_is_file, "/home/u/.local/share/quendal/mediakeys/v1",
         FolderProblem{"/home/u/.local/share/quendal", Why::NotAFolder}},
        {"a file halfway down", sub_is_file, "/home/u/.local/share/quendal/mediakeys/v1",
         FolderProblem{"/home/u/.local/share/quendal/mediakeys", Why::NotAFolder}},
        {"a folder that cannot be written", data_locked, "/home/u/.local/share/quendal/storage",
         FolderProblem{"/home/u/.local/share/quendal", Why::NotWritable}},
        {"missing below a folder that cannot be written", share_locked, "/home/u/.local/share/quendal",
         FolderProblem{"/home/u/.local/share", Why::NotWritable}},
        {"no folder anywhere above", nothing_at_all, "/x/y", FolderProblem{"/", Why::NotWritable}},
    };
    for (const FolderCase& c : cases)
        EXPECT_EQ(folder_problem(c.asked, c.disk), c.expected) << c.name;
}

TEST(FolderProblem, ParentPathsWalkUpToTheRoot)
{
    EXPECT_EQ(parent_path("/a/b/c"), "/a/b");
    EXPECT_EQ(parent_path("/a/b/"), "/a");
    EXPECT_EQ(parent_path("/a//b"), "/a");
    EXPECT_EQ(parent_path("/a"), "/");
    EXPECT_EQ(parent_path("/"), "");
    EXPECT_EQ(parent_path("a"), "");
}

} // namespace
} // namespace quendal::platform
