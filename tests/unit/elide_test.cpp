// Shortening the address a link goes to for its overlay.
#include "platform/rules/elide.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendal::platform {
namespace {

// max_chars counts characters and includes the ellipsis, while text and expected are UTF-8 with
// several bytes to some characters.
struct ElideCase {
    std::string text;
    std::size_t max_chars;
    std::string expected;
};

TEST(ElideMiddle, KeepsTheStartAndTheEndAroundOneEllipsis)
{
    // One place goes to the ellipsis and the rest is split in two: a room of 9 leaves 8, so four
    // characters stay at each end.
    const std::vector<ElideCase> cases = {
        {"", 10, ""},
        {"http://a.test/", 14, "http://a.test/"},          // exactly fits
        {"http://a.test/x", 14, "http://…test/x"},        // one over: 7 + … + 6
        {"abcdefghij", 5, "ab…ij"},
        {"abcdefghij", 4, "ab…j"},                         // the start gets the odd character
        {"abcdefghij", 1, "a…j"},                          // never below three
        {"abcdefghij", 0, "a…j"},
        {"http://例子.测试/路径/很长的名字", 9, "http…长的名字"}, // characters, not bytes
        {"中文中文中文", 5, "中文…中文"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elide_middle(c.text, c.max_chars), c.expected) << c.text << " in " << c.max_chars;
}

TEST(ElideMiddle, TheResultHasExactlyTheRoomGiven)
{
    const std::string address = "http://video.example.test/watch/a/very/long/path?with=query&and=more#fragment";
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the three-byte
    // ellipsis counts as one.
    auto chars = [](const std::string& s) {
        std::size_t n = 0;
        for (char c : s)
            n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n;
    };
    // Starts at 3, the least the function gives, and stops short of the full length, where nothing
    // is cut.
    for (std::size_t room = 3; room < address.size(); ++room) {
        const std::string shown = elide_middle(address, room);
        ASSERT_EQ(chars(shown), room) << shown;
        // A room of 6 leaves 5: three from the start and two from the end. Byte offsets serve here
        // because the address is plain ASCII.
        EXPECT_EQ(address.compare(0, (room - 1) - (room - 1) / 2, shown, 0, (room - 1) - (room - 1) / 2), 0) << shown;
        EXPECT_EQ(shown.substr(shown.size() - (room - 1) / 2), address.substr(address.size() - (room - 1) / 2))
            << shown;
    }
}

} // namespace
} // namespace quendal::platform
