// Reading the zoom levels file from disk: missing, at and past its cap, not a file.
#include "platform/gtk_web_data/zoom_file.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quendal::gtk {
namespace {

namespace fs = std::filesystem;

const std::string old_header = std::string(platform::zoom_file_header) + "\n";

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
    const ZoomFileRead missing = read_zoom_file((m_root / "zoom-levels").string());
    EXPECT_EQ(missing.problem, "");
    EXPECT_FALSE(missing.unreadable);
    EXPECT_TRUE(missing.levels.empty());

    // At the cap it is read; a byte past it, it is not even when its first lines are good.
    std::string text = old_header + "a.test 1.5\n";
    while (text.size() + 2 * 11 <= zoom_file_cap)
        text += "b.test 1.5\n";
    text += std::string(zoom_file_cap - text.size() - 5, 'c') + " 1.5\n";
    ASSERT_EQ(text.size(), zoom_file_cap);
    const ZoomFileRead at_cap = read_zoom_file(file(text));
    EXPECT_EQ(at_cap.problem, "");
    EXPECT_EQ(at_cap.levels.size(), 3u);
    text += "d 2\n";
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

} // namespace
} // namespace quendal::gtk
