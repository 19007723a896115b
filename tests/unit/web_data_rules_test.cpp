// Which data folders the engine can use, which store files are databases, and the name a bad one gets.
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

// The start of an SQLite file as the format lays it out, page 1 a table leaf.
std::vector<unsigned char> sqlite_head(unsigned page = 4096)
{
    std::vector<unsigned char> head(sqlite_head_size, 0);
    const std::string magic("SQLite format 3\0", 16);
    std::copy(magic.begin(), magic.end(), head.begin());
    head[16] = static_cast<unsigned char>((page == 65536 ? 1 : page) >> 8);
    head[17] = static_cast<unsigned char>(page == 65536 ? 1 : page);
    head[18] = head[19] = 2;
    head[21] = 64;
    head[22] = head[23] = 32;
    head[100] = 13;
    return head;
}

struct StoreCase {
    const char* name;
    std::vector<unsigned char> head;
    std::uint64_t size;
    bool sound;
};

TEST(SqliteStore, OnlyWhatTheEngineCanOpenIsSound)
{
    auto with = [](std::size_t at, unsigned char value, unsigned page = 4096) {
        auto head = sqlite_head(page);
        head[at] = value;
        return head;
    };
    std::vector<unsigned char> noise(sqlite_head_size);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<unsigned char>(i * 151 + 7);
    std::vector<unsigned char> text(sqlite_head_size, 'x');
    const std::string sql = "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY)";
    std::copy(sql.begin(), sql.end(), text.begin());

    const std::vector<StoreCase> cases = {
        {"an empty file, which the engine fills", {}, 0, true},
        {"a database of one page", sqlite_head(), 4096, true},
        {"a database of several pages", sqlite_head(), 4096 * 7, true},
        {"the largest page size, written as 1", sqlite_head(65536), 65536 * 2, true},
        {"the smallest page size", sqlite_head(512), 512 * 3, true},
        {"an interior page first", with(100, 5), 4096 * 3, true},
        {"a rollback journal's version", [] { auto h = sqlite_head(); h[18] = h[19] = 1; return h; }(), 4096, true},
        {"random bytes", noise, 8192, false},
        {"text", text, 8192, false},
        {"shorter than a header", [] { auto h = sqlite_head(); h.resize(50); return h; }(), 50, false},
        {"the magic without its closing zero", with(15, ' '), 4096, false},
        {"a page size that is no power of two", with(17, 0x01), 4096, false},
        {"a page size below the least", with(16, 0x01), 4096, false},
        {"an unknown format version", with(19, 3), 4096, false},
        {"payload fractions the format never uses", with(21, 63), 4096, false},
        {"cut off inside a page", sqlite_head(), 4096 * 2 + 100, false},
        {"an index page where the schema table must be", with(100, 10), 4096, false},
        {"a zeroed first page", with(100, 0), 4096, false},
    };
    for (const StoreCase& c : cases)
        EXPECT_EQ(sqlite_store_sound(c.head, c.size), c.sound) << c.name;
}

TEST(MovedAsideName, CarriesTheLocalTimeAndNeverRepeatsAName)
{
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 5;
    when.tm_hour = 7;
    when.tm_min = 3;
    when.tm_sec = 9;
    EXPECT_EQ(moved_aside_name("cookies.sqlite", when), "cookies.sqlite.corrupt-20260105-070309");
    EXPECT_EQ(moved_aside_name("cookies.sqlite", when, 2), "cookies.sqlite.corrupt-20260105-070309-2");
    EXPECT_NE(moved_aside_name("cookies.sqlite", when, 2), moved_aside_name("cookies.sqlite", when, 3));
}

} // namespace
} // namespace quendal::platform
