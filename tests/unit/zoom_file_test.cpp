// The zoom levels file: what is written reads back, the earlier format is still read, and the rest is refused whole.
#include "platform/gtk_web_data/zoom_file.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quendal::gtk {
namespace {

namespace fs = std::filesystem;

// Levels go out through write_zoom_file and come back through parse_zoom_file, and the two must
// agree; text with a fault in it must give a problem and no levels, not the part before the fault.
// The earlier line format, which begins with old_header, is still read and is marked by
// old_format. The tests up to the fixture work on strings alone, and those after it go through
// read_zoom_file and a temporary folder, for the size cap and for paths with no readable file.
const std::string old_header = std::string(platform::zoom_file_header) + "\n";

TEST(ZoomFile, WritesAKeyFileThatReadsBackTheSameAndLeavesOutTheUsualSize)
{
    // The hosts include characters a key file might trip over: colons, a percent sign and letters
    // outside ASCII. The literal for the name with \xbc is split in two because the c after it is
    // a hex digit and would be read as part of the escape.
    const platform::ZoomLevels levels = {
        {"www.example.com", 1.25}, {"v.example.net", 0.67}, {"plain.test", 1.0}, {"big.test", 3.0},
        {"small.test", 0.3}, {"odd.test", 1.1}, {"xn--bcher-kva.example", 1.5}, {"b\xc3\xbc" "cher.test", 2.0},
        {"::1", 1.75}, {"fe80::1%eth0", 0.8}, {"127.0.0.1", 2.5}, {"intranet", 0.9}};
    const std::string text = write_zoom_file(levels);
    const ZoomFileRead back = parse_zoom_file(text);
    EXPECT_EQ(back.problem, "");
    EXPECT_FALSE(back.old_format);
    platform::ZoomLevels expected = levels;
    // A level of 1.0 is the usual size and is not written, so this host is missing after reading
    // back, which stands for the same thing.
    expected.erase("plain.test");
    EXPECT_EQ(back.levels, expected);
    EXPECT_NE(text.find("[zoom levels]\n"), std::string::npos) << text;
    // The line ends on both sides pin the whole line, so 1.1 must be written as just that, without
    // the long tail of digits a double can print with.
    EXPECT_NE(text.find("\nodd.test=1.1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n::1=1.75\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("plain.test"), std::string::npos) << text;
    // No levels is still a zoom file.
    EXPECT_EQ(parse_zoom_file(write_zoom_file({})).problem, "") << write_zoom_file({});
}

TEST(ZoomFile, HostsAKeyFileCannotHoldAreNotWritten)
{
    for (const char* host : {"[::1]", "a=b.test", "#comment.test", " lead.test", "trail.test ", "two words.test",
                             "line\nbreak.test", "bad\xff" "utf8.test", ""}) {
        EXPECT_FALSE(can_keep_host(host)) << host;
        // A host that cannot be kept is left out by itself; the good one written beside it must
        // survive.
        const ZoomFileRead back = parse_zoom_file(write_zoom_file({{host, 1.5}, {"kept.test", 2.0}}));
        EXPECT_EQ(back.problem, "") << host;
        EXPECT_EQ(back.levels, (platform::ZoomLevels{{"kept.test", 2.0}})) << host;
    }
    // The limit is 253 bytes inclusive, so the pair tests both sides of it.
    EXPECT_FALSE(can_keep_host(std::string(254, 'a')));
    EXPECT_TRUE(can_keep_host(std::string(253, 'a')));
}

TEST(ZoomFile, ReadsBothFormatsAndRefusesTheRestWhole)
{
    // When problem is set, levels is empty and old_format is false, even if the text began with
    // the old header.
    struct Case {
        const char* what;
        std::string text;
        std::string problem;
        platform::ZoomLevels levels;
        bool old_format;
    };
    const Case cases[] = {
        {"new format", "# a comment\n[zoom levels]\na.test=1.5\nb.test=1\n", "", {{"a.test", 1.5}}, false},
        {"new, the later of two keys", "[zoom levels]\na.test=1.5\na.test=2\n", "", {{"a.test", 2.0}}, false},
        {"new, other groups beside", "[later]\nx=y\n[zoom levels]\na.test=0.5\n", "", {{"a.test", 0.5}}, false},
        {"old format", old_header + "a.test 1.5\nb.test 0.5\n", "", {{"a.test", 1.5}, {"b.test", 0.5}}, true},
        {"old format, no levels", old_header, "", {}, true},
        {"empty", "", "the file is empty", {}, false},
        {"old format, damaged", old_header + "a.test 1.5\nb.test\n", "line 3 is damaged", {}, false},
        {"old format's header and more", "quendal zoom levels 12\na.test 1.5\n", "it is not a zoom file", {}, false},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n", 8), "it is not a zoom file", {}, false},
        {"a NUL inside", std::string("[zoom levels]\na.test=1.5\0b", 26), "it is not a zoom file", {}, false},
        {"another key file", "[Settings]\nzoom=1\n", "it has no zoom levels", {}, false},
        {"not a number", "[zoom levels]\na.test=big\n", "the level of a.test is damaged", {}, false},
        {"a number and more", "[zoom levels]\na.test=1.5x\n", "the level of a.test is damaged", {}, false},
        {"too big", "[zoom levels]\na.test=40\n", "the level of a.test is damaged", {}, false},
        {"too small", "[zoom levels]\na.test=0.01\n", "the level of a.test is damaged", {}, false},
        {"not finite", "[zoom levels]\na.test=nan\n", "the level of a.test is damaged", {}, false},
        {"no level", "[zoom levels]\na.test=\n", "the level of a.test is damaged", {}, false},
        {"a name not UTF-8", "[zoom levels]\na\xff.test=1.5\n", "a site's name is damaged", {}, false},
    };
    for (const Case& c : cases) {
        const ZoomFileRead got = parse_zoom_file(c.text);
        EXPECT_EQ(got.problem, c.problem) << c.what;
        EXPECT_EQ(got.levels, c.levels) << c.what;
        EXPECT_EQ(got.old_format, c.old_format) << c.what;
        // Text that was read and refused is not unreadable; that flag is for a path that could not
        // be read as a file.
        EXPECT_FALSE(got.unreadable) << c.what;
    }
}

// Files on disk: a missing one is the first run and says nothing; a huge one is refused unread.
class ZoomFileOnDisk : public testing::Test {
protected:
    void SetUp() override
    {
        g_autofree char* root = g_dir_make_tmp("quendal-zoom-XXXXXX", nullptr);
        ASSERT_NE(root, nullptr);
        m_root = root;
    }
    void TearDown() override { fs::remove_all(m_root); }
    // Every call writes the same path and replaces what was there, so only the latest text can be
    // read back.
    std::string file(const std::string& text)
    {
        const fs::path path = m_root / "zoom-levels";
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    fs::path m_root;
};

TEST_F(ZoomFileOnDisk, MissingTooLargeAndUnreadableFiles)
{
    // Nothing has called file() yet, so the folder is still empty.
    const ZoomFileRead missing = read_zoom_file((m_root / "zoom-levels").string());
    EXPECT_EQ(missing.problem, "");
    EXPECT_FALSE(missing.unreadable);
    EXPECT_TRUE(missing.levels.empty());

    // At the cap it is read; a byte past it, it is not even when its first lines are good.
    std::string text = "[zoom levels]\na.test=1.5\n#";
    // The text ends in '#', so the padding only lengthens that comment line, and the line end put
    // over the last byte keeps the size at exactly the cap.
    text.resize(zoom_file_cap, '#');
    text.back() = '\n';
    const ZoomFileRead at_cap = read_zoom_file(file(text));
    EXPECT_EQ(at_cap.problem, "");
    EXPECT_EQ(at_cap.levels, (platform::ZoomLevels{{"a.test", 1.5}}));
    // One more comment line would do no harm to the parser, so the size is the only reason left to
    // refuse the text.
    text += "#\n";
    const ZoomFileRead past_cap = read_zoom_file(file(text));
    EXPECT_EQ(past_cap.problem, "it is larger than 2 MiB");
    EXPECT_FALSE(past_cap.unreadable);
    EXPECT_TRUE(past_cap.levels.empty());

    // A folder where the file goes is not a file the next write can go over, and says so.
    fs::remove(m_root / "zoom-levels");
    fs::create_directory(m_root / "zoom-levels");
    const ZoomFileRead folder = read_zoom_file((m_root / "zoom-levels").string());
    EXPECT_TRUE(folder.unreadable);
    EXPECT_NE(folder.problem, "");
}

TEST_F(ZoomFileOnDisk, AFewThousandLongNamesAreWellUnderTheCap)
{
    platform::ZoomLevels levels;
    for (int i = 0; i < 5000; ++i) {
        std::string host = std::to_string(i) + ".";
        // The number before the dot keeps the 5000 names distinct, and the padding takes each to
        // 253 bytes, the longest that can_keep_host accepts.
        host.resize(253, 'x');
        levels.emplace(host, 0.67);
    }
    const std::string text = write_zoom_file(levels);
    // Each line takes 253 bytes and 6 more for "=0.67" and the line end, so 5000 lines come to
    // 1295000 bytes, below two thirds of 2 MiB, which is about 1398100.
    EXPECT_LT(text.size(), zoom_file_cap / 3 * 2);
    const ZoomFileRead back = read_zoom_file(file(text));
    EXPECT_EQ(back.problem, "");
    EXPECT_EQ(back.levels, levels);
}

} // namespace
} // namespace quendal::gtk
