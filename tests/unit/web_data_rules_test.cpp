// Which data folders the engine can use, what a store's check means, and the name a bad store gets.
#include "platform/rules/web_data_rules.h"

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
    // Tests copy a Disk and change single entries, so each variant differs from the base in the
    // one path under test.
    std::map<std::string, PathLook> paths;
    // Being callable, a Disk can be handed to folder_problem in place of a look at the real file
    // system. A default PathLook stands for a missing path.
    PathLook operator()(const std::string& path) const
    {
        auto found = paths.find(path);
        return found == paths.end() ? PathLook{} : found->second;
    }
};

// The second value says whether the path can be written. The plain file is writable as well, so
// when it is refused, that is for its kind and not for its rights.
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
    // The root and /home are locked, as for an ordinary user. The rule must therefore stop at the
    // nearest existing folder, since asking for write access all the way up would refuse each path
    // here.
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
    // Even the root is missing here. For "/x/y" the walk goes through "/x" to "/" and has nowhere
    // further to go, so it blames "/" as not writable.
    Disk nothing_at_all;

    // The expected path is the one that stands in the way, which may lie above the one asked for.
    // With share locked and quendal missing, the answer names share, because that is where quendal
    // would have to be made.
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

// A slash at the end or a doubled slash counts for nothing. The empty answer for "/" and for a
// bare name is what ends a walk upwards; returning "/" for "/" would make it go round for ever.
TEST(FolderProblem, ParentPathsWalkUpToTheRoot)
{
    EXPECT_EQ(parent_path("/a/b/c"), "/a/b");
    EXPECT_EQ(parent_path("/a/b/"), "/a");
    EXPECT_EQ(parent_path("/a//b"), "/a");
    EXPECT_EQ(parent_path("/a"), "/");
    EXPECT_EQ(parent_path("/"), "");
    EXPECT_EQ(parent_path("a"), "");
}

struct CheckCase {
    const char* name;
    QuickCheck check;
    StoreState state;
};

TEST(QuickCheckMeaning, OnlyWhatSaysTheStoreIsBadMovesItAside)
{
    namespace code = sqlite_result;
    // SQLite keeps the primary code in the low byte and the detail above it. 11 | (3 << 8) is 779,
    // whose low byte is 11 again, so it still means corrupt. The read-only rollback code must be
    // matched whole, since another read-only detail gives a different state. A row is sound only
    // when its text is exactly "ok".
    const std::vector<CheckCase> cases = {
        {"the check's one row", {code::row, "ok"}, StoreState::Sound},
        {"a damaged page", {code::row, "*** in database main ***\nPage 2: btreeInitPage() returns error code 11"},
         StoreState::Damaged},
        {"a row that only begins with ok", {code::row, "ok, but row 7 missing from index"}, StoreState::Damaged},
        {"an empty row", {code::row, ""}, StoreState::Damaged},
        {"no database at all", {code::notadb, ""}, StoreState::Damaged},
        {"malformed while the schema was read", {code::corrupt, ""}, StoreState::Damaged},
        {"malformed, with the extended code of a bad index", {code::corrupt | (3 << 8), ""}, StoreState::Damaged},
        {"another program writes it", {code::busy, ""}, StoreState::InUse},
        {"another program's recovery holds it", {code::busy | (1 << 8), ""}, StoreState::InUse},
        {"a shared-cache lock", {code::locked, ""}, StoreState::InUse},
        {"a hot journal on a read-only open", {code::readonly_rollback, ""}, StoreState::Recover},
        {"another read-only refusal", {code::readonly | (5 << 8), ""}, StoreState::Unchecked},
        {"a read error", {10 | (1 << 8), ""}, StoreState::Unchecked},
        {"out of memory", {7, ""}, StoreState::Unchecked},
        {"cannot open", {14, ""}, StoreState::Unchecked},
        {"the statement ended without a row", {101, ""}, StoreState::Unchecked},
    };
    for (const CheckCase& c : cases)
        EXPECT_EQ(quick_check_meaning(c.check), c.state) << c.name;
}

TEST(StoreNeedsCopy, WhatAReadOnlyOpenWouldWriteBesideIsCheckedOnACopy)
{
    std::vector<unsigned char> head(sqlite_versions_end, 0);
    // The lambda changes the shared head and returns a copy of it. Each call sets both bytes anew,
    // so nothing carries over from the call before.
    auto versions = [&](unsigned char write, unsigned char read) {
        head[18] = write;
        head[19] = read;
        return head;
    };
    EXPECT_FALSE(store_needs_copy(versions(1, 1), false)) << "the rollback journal's store, as the engine keeps it";
    EXPECT_TRUE(store_needs_copy(versions(2, 2), false)) << "a write-ahead log's store makes its -wal and -shm";
    // The read version alone is enough to ask for a copy, even when the write version is 1.
    EXPECT_TRUE(store_needs_copy(versions(1, 2), false));
    EXPECT_TRUE(store_needs_copy(versions(1, 1), true)) << "a -wal beside any store is read and indexed";
    // Nineteen bytes end at index 18, so the byte at 19 is missing. Both present and absent
    // versions would be 2 by the filling, yet a header cut short must not be judged by its first
    // half.
    EXPECT_FALSE(store_needs_copy(std::vector<unsigned char>(19, 2), false)) << "too short to say";
    EXPECT_FALSE(store_needs_copy({}, false));
}

TEST(MovedAsideName, CarriesTheLocalTimeAndNeverRepeatsAName)
{
    std::tm when{};
    // A tm counts years from 1900 and months from 0, so month 0 has to come out as 01. The day,
    // hour, minute and second have one digit each, to show that they are padded with a zero.
    when.tm_year = 2026 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 5;
    when.tm_hour = 7;
    when.tm_min = 3;
    when.tm_sec = 9;
    EXPECT_EQ(moved_aside_name("cookies.sqlite", when), "cookies.sqlite.corrupt-20260105-070309");
    // Without a number the name ends at the seconds. A number is added for a second bad store
    // within the same second.
    EXPECT_EQ(moved_aside_name("cookies.sqlite", when, 2), "cookies.sqlite.corrupt-20260105-070309-2");
    EXPECT_NE(moved_aside_name("cookies.sqlite", when, 2), moved_aside_name("cookies.sqlite", when, 3));
}

} // namespace
} // namespace quendal::platform
