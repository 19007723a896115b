// The desktop's reading of an address handed to its open action.
#include "platform/rules/desktop_address.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace quendal::platform
