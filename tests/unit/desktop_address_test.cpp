// The desktop's reading of an address handed to its open action.
#include "platform/rules/desktop_address.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace quendal::platform {
namespace {

TEST(DesktopUri, BareWwwHostBecomesHttp)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"www.x.example.net", "http://www.x.example.net"},
        {"www.x.example.net/a/b?c=d", "http://www.x.example.net/a/b?c=d"},
        {"http://a.example.com", "http://a.example.com"},
        {"https://www.b", "https://www.b"},
        {"http://www.yunduan.example.org", "http://www.yunduan.example.org"},
        {"ftp://www.c.example.org/", "ftp://www.c.example.org/"},
        {"wwwx.example.com", "wwwx.example.com"},
        {"a.www.example.com", "a.www.example.com"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"", ""},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(platform::desktop_uri(in), out) << in;
}

// A "://" further on, in a query, does not give a bare host a scheme.
TEST(DesktopUri, BareHostWithAnAddressInItsQuery)
{
    EXPECT_EQ(platform::desktop_uri("www.x.example.net/go?to=http://y.example.org"),
              "http://www.x.example.net/go?to=http://y.example.org");
}

// The edges of the kernel's limit on one argument, measured here: 131071 bytes and a NUL
// start a program, 131072 give E2BIG.
TEST(DesktopUri, AnAddressTheDesktopCanPassFitsOneArgumentWithItsNul)
{
    const std::string head = "http://a.example/?q=";
    auto of_size = [&](std::size_t bytes) { return head + std::string(bytes - head.size(), 'x'); };
    const std::pair<std::size_t, bool> cases[] = {
        {100 * 1024, true}, {131070, true}, {131071, true}, {131072, false}, {131073, false}, {1 << 20, false}};
    for (auto [bytes, passes] : cases)
        EXPECT_EQ(desktop_can_pass(of_size(bytes)), passes) << bytes << " bytes";
    // Counted in bytes: a character of two bytes past the limit does not fit.
    EXPECT_FALSE(desktop_can_pass(of_size(131070) + "\xc3\xa9"));
    EXPECT_TRUE(desktop_can_pass(of_size(131070) + "x"));
}

} // namespace
} // namespace quendal::platform
