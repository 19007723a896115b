// The rules that keep a page from holding its view hostage.
#include "platform/web_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendal::platform {
namespace {

constexpr Microseconds second = 1'000'000;

TEST(DialogFlood, ShowsAFewInARowThenAnswersTheRestItself)
{
    DialogFlood flood;
    for (int i = 0; i < DialogFlood::shown_in_a_row; ++i)
        EXPECT_TRUE(flood.show_next()) << "dialog " << i;
    for (int i = 0; i < 1000; ++i)
        ASSERT_FALSE(flood.show_next()) << "dialog " << i << " after the flood began";
}

TEST(DialogFlood, AUserActionOrANavigationStartsTheCountAgain)
{
    for (auto reset : {&DialogFlood::user_acted, &DialogFlood::navigated}) {
        DialogFlood flood;
        while (flood.show_next()) {
        }
        (flood.*reset)();
        EXPECT_TRUE(flood.show_next());
    }
}

struct CrashCase {
    std::string name;
    std::vector<Microseconds> crashes;            // times of successive crashes
    std::vector<CrashPolicy::Action> expected;    // what each one leads to
};

TEST(CrashPolicy, ReloadsOncePerCrashButNeverInALoop)
{
    using enum CrashPolicy::Action;
    const std::vector<CrashCase> cases = {
        {"a single crash reloads", {10 * second}, {Reload}},
        {"a second crash soon after gives up", {10 * second, 12 * second}, {Reload, ShowEmptyPage}},
        {"crashes far apart each reload", {0, 20 * second, 40 * second}, {Reload, Reload, Reload}},
        {"a fourth crash within a minute gives up",
         {0, 15 * second, 30 * second, 45 * second},
         {Reload, Reload, Reload, ShowEmptyPage}},
        {"a minute later the count starts afresh",
         {0, 15 * second, 30 * second, 90 * second},
         {Reload, Reload, Reload, Reload}},
        {"just under five seconds is soon", {0, 5 * second - 1}, {Reload, ShowEmptyPage}},
        {"five seconds is no longer soon", {0, 5 * second}, {Reload, Reload}},
    };
    for (const auto& c : cases) {
        CrashPolicy policy;
        std::vector<CrashPolicy::Action> seen;
        for (Microseconds t : c.crashes)
            seen.push_back(policy.on_crash(t));
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

} // namespace
} // namespace quendal::platform
