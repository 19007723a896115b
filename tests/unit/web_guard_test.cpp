// The rules that keep a page from holding its view hostage.
#include "platform/rules/web_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendal::platform {
namespace {

// Times in these tests are plain numbers handed to the rules. Nothing waits or reads a clock, so
// limits can be tried to the microsecond.
constexpr Microseconds second = 1'000'000;

TEST(DialogFlood, ShowsAFewInARowThenAnswersTheRestItself)
{
    DialogFlood flood;
    // The count comes from the rule's own constant, so changing the limit does not break the test.
    for (int i = 0; i < DialogFlood::shown_in_a_row; ++i)
        EXPECT_TRUE(flood.show_next()) << "dialog " << i;
    for (int i = 0; i < 1000; ++i)
        ASSERT_FALSE(flood.show_next()) << "dialog " << i << " after the flood began";
}

TEST(DialogFlood, AUserActionOrANavigationStartsTheCountAgain)
{
    // Both resets are plain member functions of the same type, so one loop over pointers to them
    // puts each through the same steps.
    for (auto reset : {&DialogFlood::user_acted, &DialogFlood::navigated}) {
        DialogFlood flood;
        // Uses up the allowance whatever its size. The loop ends only because the flood does start
        // refusing; a rule without a limit would hang here.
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
    // Two limits are at work. A crash less than 5 s after the one before gives up at once: 10 s
    // and then 12 s. Crashes further apart are counted: at 0, 15, 30 and 45 s no gap is short, but
    // the fourth falls within the same minute. With the fourth at 90 s, a full minute after the
    // third, it reloads again.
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
        // A new policy for each case, because it remembers earlier crashes. The times must go in
        // rising order, as they would come in a running program.
        CrashPolicy policy;
        std::vector<CrashPolicy::Action> seen;
        for (Microseconds t : c.crashes)
            seen.push_back(policy.on_crash(t));
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}


// What a page asks for, and when: the user acting on it, a request that only
// a user action may allow, or the user answering the dialog a request opened.
struct Step {
    // A plain enum inside the struct, so "using enum" in the tests lets the tables say Act and Ask
    // without a prefix.
    enum Kind { Act, Ask, Answer } kind;
    Microseconds at;
};

// There is one answer for each Ask. Act and Answer steps add none, so the list is often shorter
// than the steps.
struct GrantCase {
    std::string name;
    std::vector<Step> steps;
    std::vector<bool> granted; // the answer to each request, in order
};

TEST(ActionGrant, OneActionAllowsOneRequestForAWhile)
{
    using enum Step::Kind;
    // A grant is a single yes, not a count: two actions before a request still give one. Its time
    // ends just before "lasts", so a request at lasts - 1 is allowed and one at lasts is not.
    const std::vector<GrantCase> cases = {
        {"nothing is allowed before the user acts", {{Ask, 0}, {Ask, 1}}, {false, false}},
        {"a click's hundred requests get one", {{Act, 0}, {Ask, 1}, {Ask, 2}, {Ask, 3}}, {true, false, false}},
        {"each action allows one more", {{Act, 0}, {Ask, 1}, {Ask, 2}, {Act, 3}, {Ask, 4}, {Ask, 5}},
         {true, false, true, false}},
        {"two actions before a request still allow one",
         {{Act, 0}, {Act, 1}, {Ask, 2}, {Ask, 3}}, {true, false}},
        {"just inside the action's time", {{Act, 0}, {Ask, ActionGrant::lasts - 1}}, {true}},
        {"an action long ago allows nothing", {{Act, 0}, {Ask, ActionGrant::lasts}}, {false}},
        {"a stale action is gone for good", {{Act, 0}, {Ask, 9 * second}, {Ask, 9 * second + 1}},
         {false, false}},
    };
    for (const auto& c : cases) {
        ActionGrant grant;
        std::vector<bool> seen;
        for (const Step& step : c.steps) {
            // No case in this table has an Answer step, so whatever is not an Act is a request.
            if (step.kind == Act)
                grant.user_acted(step.at);
            else
                seen.push_back(grant.take(step.at));
        }
        EXPECT_EQ(seen, c.granted) << c.name;
    }
}

TEST(NewWindows, OnePerActionAndNeverMoreThanAFewAtOnce)
{
    struct Case {
        std::string name;
        bool acted;
        int open;
        bool allowed;
    };
    // The bound is the number of windows that may be open at once. With one fewer open, a click
    // may add the last one; at the bound or past it, even a fresh click is refused.
    const std::vector<Case> cases = {
        {"the user's click, no windows yet", true, 0, true},
        {"the user's click, one short of the bound", true, page_windows_at_once - 1, true},
        {"the user's click, at the bound", true, page_windows_at_once, false},
        {"the user's click, past the bound", true, page_windows_at_once + 5, false},
        {"no action, no windows yet", false, 0, false},
    };
    for (const auto& c : cases) {
        ActionGrant grant;
        if (c.acted)
            grant.user_acted(10 * second);
        // The request comes one microsecond after the click, well within the grant's time, so a
        // refusal in these rows comes from the count or from the missing action.
        EXPECT_EQ(may_open_window(grant, 10 * second + 1, c.open), c.allowed) << c.name;
    }
}

TEST(NewWindows, ARefusedRequestUsesTheActionUp)
{
    // At the bound, the click's first request is refused; when a window has
    // gone meanwhile, the same click's later requests must not slip through.
    ActionGrant grant;
    grant.user_acted(0);
    // The action must be taken before the count is looked at, or at least whatever the count says.
    // If a refusal left the grant in place, the next line would get its window from the same
    // click.
    EXPECT_FALSE(may_open_window(grant, 1, page_windows_at_once));
    EXPECT_FALSE(may_open_window(grant, 2, page_windows_at_once - 1));
    // A new action gives a new grant, so the earlier refusal does not last.
    grant.user_acted(3);
    EXPECT_TRUE(may_open_window(grant, 4, page_windows_at_once - 1));
}

TEST(Printing, OnlyTheUsersFromAShownPageAndOneDialogAtATime)
{
    struct Case {
        std::string name;
        bool acted;
        bool shown;
        bool dialog_open;
        bool allowed;
    };
    // All three conditions are needed: an action, a shown page and no open print dialog. Each
    // refused row except "a hidden page on its own" breaks just one of them.
    const std::vector<Case> cases = {
        {"the user's click on a shown page", true, true, false, true},
        {"the page's own call on a shown page", false, true, false, false},
        {"a hidden page, even right after an action", true, false, false, false},
        {"a hidden page on its own", false, false, false, false},
        {"a second dialog over the first", true, true, true, false},
    };
    for (const auto& c : cases) {
        ActionGrant grant;
        if (c.acted)
            grant.user_acted(0);
        EXPECT_EQ(may_print(grant, 1, c.shown, c.dialog_open), c.allowed) << c.name;
    }
}

TEST(Downloads, OneSaveDialogPerInputAndNeverTwoAtOnce)
{
    // A click whose page points twenty frames at downloads, and what follows it.
    using enum Step::Kind;
    // Downloads use a longer grant than windows, as the server may answer late. Lasts + 1 s is too
    // late for a window but is allowed here, while download_grant_lasts itself is already too
    // late.
    const std::vector<GrantCase> cases = {
        {"a click's twenty downloads get one dialog",
         {{Act, 0}, {Ask, 1}, {Ask, 2}, {Ask, 3}, {Ask, 4}}, {true, false, false, false}},
        {"nothing without the user", {{Ask, 0}, {Ask, 1}}, {false, false}},
        {"a server slower than a window's grant still gets its dialog",
         {{Act, 0}, {Ask, ActionGrant::lasts + second}}, {true}},
        {"but not long after the click", {{Act, 0}, {Ask, download_grant_lasts}}, {false}},
        {"a second click over a pending dialog stacks nothing, and its grant is used up",
         {{Act, 0}, {Ask, 1}, {Act, 2}, {Ask, 3}, {Answer, 4}, {Ask, 5}}, {true, false, false}},
        {"once the dialog is answered, a new click gets a new one",
         {{Act, 0}, {Ask, 1}, {Answer, 2}, {Act, 3}, {Ask, 4}}, {true, true}},
    };
    for (const auto& c : cases) {
        ActionGrant grant(download_grant_lasts);
        // Plays the part of the caller, who has to remember whether a save dialog is open.
        // may_download is told of it and does not keep track itself.
        bool pending = false;
        std::vector<bool> seen;
        for (const Step& step : c.steps) {
            if (step.kind == Act) {
                grant.user_acted(step.at);
            } else if (step.kind == Answer) {
                pending = false;
            } else {
                const bool allowed = may_download(grant, step.at, pending);
                // Once set, pending stays set through refused requests, and only an Answer clears
                // it. In the case with a second click, the request at 3 is refused; storing just
                // that result would mark the dialog at 1 as closed. The request at 5 is then
                // refused because the one at 3 used up the second click's grant.
                pending = pending || allowed;
                seen.push_back(allowed);
            }
        }
        EXPECT_EQ(seen, c.granted) << c.name;
    }
}

} // namespace
} // namespace quendal::platform
