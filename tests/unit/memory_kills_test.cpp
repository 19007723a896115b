// Pages ended for their memory are loaded again once, until the user acts.
#include "platform/rules/memory_kills.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendal::platform {
namespace {

TEST(MemoryKills, OneReloadUntilTheUserActs)
{
    // 'k': a kill, with the expected answer in 'R' (reload) or 'E' (empty page); 'u': the user acts.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"k", "R"},
        {"kkk", "REE"},
        {"kuk", "RR"},
        {"kkuk", "RER"},
    };
    for (const auto& [events, expected] : cases) {
        MemoryKills kills;
        std::string got;
        for (char e : events) {
            if (e == 'u')
                kills.user_acted();
            else
                got += kills.reload_after_kill() ? 'R' : 'E';
        }
        EXPECT_EQ(got, expected) << events;
    }
}

} // namespace
} // namespace quendal::platform
