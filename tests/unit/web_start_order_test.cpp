// The order in which views begin loading: which views have reached the network after each event.
#include "platform/rules/web_start_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quendal::platform {
namespace {

// A table of event sequences drives StartOrder<int> through Driver, which plays the engine: it
// holds back navigations that must wait, sends a first request when one may go or is released, and
// records the views in the order they began. The single test runs each case on a fresh Driver and
// compares that record after every action, so a view that starts too early is caught at the action
// that caused it. Cases join a view before it does anything else, because the order of joining
// decides who waits for whom.
enum class Event { Join, Navigate, Answered, Failed, ProcessGone, Refused, Destroyed, TimedOut };

// The list is the whole record so far, not just what this action added: {Answered, 1, {1, 2}}
// means view 2 began now or earlier, after view 1.
struct Action {
    Event event;
    int view = 0;                 // unused for TimedOut
    std::vector<int> started;     // views whose first request has gone out after this action
};

struct Case {
    std::string name;
    std::vector<Action> actions;
    std::optional<int> gate_at_end; // the view that the rest would wait for
};

// Stands in for the engine: a navigation that goes, or a held one that is
// released, sends the view's first request out. It also checks on every step
// that the safety timeout is restarted exactly when the gate changes hands.
class Driver {
public:
    void run(const Action& action)
    {
        // Must be read before the event is applied, as it is the only trace of the old gate once
        // the order has moved on.
        const int before = gate_or_none();
        using Step = StartOrder<int>::Step;
        // Navigate gives back no step, so this default one stands for it, and the check below then
        // demands that asking to go leaves the gate alone.
        Step step;
        switch (action.event) {
        case Event::Join:
            step = m_order.join(action.view);
            break;
        case Event::Navigate:
            if (m_order.navigate(action.view) == StartOrder<int>::Navigation::Go)
                start(action.view);
            else
                m_holding.push_back(action.view);
            break;
        case Event::Answered:
        case Event::Failed:
        case Event::ProcessGone:
            step = m_order.through(action.view);
            break;
        case Event::Refused:
            // The held navigation stays in m_holding here: a page that holds its first navigation
            // and has a later one refused is still released in its turn.
            step = m_order.refused(action.view);
            break;
        case Event::Destroyed:
            step = m_order.destroyed(action.view);
            // Dropping the held navigation makes any later release of this view fail the check
            // below.
            std::erase(m_holding, action.view);
            break;
        case Event::TimedOut:
            step = m_order.timed_out();
            break;
        }
        EXPECT_EQ(step.gate_moved, gate_or_none() != before) << "the safety timeout must follow the gate";
        if (step.release) {
            // A failed ASSERT leaves only run(), so the caller still compares the started views
            // afterwards.
            ASSERT_NE(std::find(m_holding.begin(), m_holding.end(), *step.release), m_holding.end())
                << "view " << *step.release << " released without a held navigation";
            std::erase(m_holding, *step.release);
            start(*step.release);
        }
    }

    const std::vector<int>& started() const { return m_started; }
    std::optional<int> gate() const
    {
        const int gate = gate_or_none();
        return gate == none ? std::nullopt : std::optional<int>(gate);
    }

private:
    // Zero can stand for no gate only because no case uses it as a real view.
    static constexpr int none = 0; // views are numbered from 1
    int gate_or_none() const { return m_order.gate().value_or(none); }

    void start(int view)
    {
        // Only the first request counts, so a view that navigates again keeps its one place in the
        // record.
        if (std::find(m_started.begin(), m_started.end(), view) == m_started.end())
            m_started.push_back(view);
    }

    StartOrder<int> m_order;
    std::vector<int> m_holding;
    std::vector<int> m_started;
};

std::vector<Case> cases()
{
    using enum Event;
    // Page 1 starts, page 2 asks to go, and then page 1 is through in some way.
    auto page_1_then = [](Event through) {
        // With TimedOut the view number is passed along too, but Driver ignores it.
        return std::vector<Action>{
            {Join, 1, {}}, {Join, 2, {}}, {Navigate, 1, {1}}, {Navigate, 2, {1}}, {through, 1, {1, 2}}};
    };
    // In the late-answer case the timeout hands the gate from 1 to 2 and starts 2; the answer from
    // 1 then changes nothing, and 3 starts only when 2 answers. Where page 2 had not asked yet, 3
    // is held although nothing is loading, and 2 goes at once when it asks.
    return {
        {"page 1 answered first", page_1_then(Answered), 2},
        {"page 1's load failed", page_1_then(Failed), 2},
        {"page 1's web process gone", page_1_then(ProcessGone), 2},
        {"page 1 destroyed", page_1_then(Destroyed), 2},
        {"page 1 timed out", page_1_then(TimedOut), 2},
        {"page 1's navigation refused",
         {{Join, 1, {}}, {Join, 2, {}}, {Navigate, 2, {}}, {Refused, 1, {2}}},
         2},
        {"page 2 waits for as long as page 1 is neither answered nor failed",
         {{Join, 1, {}}, {Join, 2, {}}, {Navigate, 1, {1}}, {Navigate, 2, {1}}, {Answered, 2, {1}},
          {Failed, 2, {1}}, {Refused, 2, {1}}, {Answered, 1, {1, 2}}},
         2},
        {"a late answer from a timed-out page moves nothing",
         {{Join, 1, {}}, {Join, 2, {}}, {Join, 3, {}}, {Navigate, 1, {1}}, {Navigate, 2, {1}},
          {Navigate, 3, {1}}, {TimedOut, 0, {1, 2}}, {Answered, 1, {1, 2}}, {Answered, 2, {1, 2, 3}}},
         3},
        {"the next page had not asked yet when released",
         {{Join, 1, {}}, {Join, 2, {}}, {Join, 3, {}}, {Navigate, 1, {1}}, {Answered, 1, {1}},
          {Navigate, 3, {1}}, {Navigate, 2, {1, 2}}, {Answered, 2, {1, 2, 3}}},
         3},
        {"three pages, each waiting for the one before",
         {{Join, 1, {}}, {Join, 2, {}}, {Join, 3, {}}, {Navigate, 3, {}}, {Navigate, 2, {}},
          {Navigate, 1, {1}}, {Answered, 3, {1}}, {Answered, 1, {1, 2}}, {Answered, 2, {1, 2, 3}}},
         3},
        {"a waiting page whose navigation is refused holds nobody back",
         {{Join, 1, {}}, {Join, 2, {}}, {Join, 3, {}}, {Navigate, 1, {1}}, {Refused, 2, {1}},
          {Navigate, 3, {1}}, {Answered, 1, {1, 3}}},
         3},
        {"a destroyed waiting page holds nobody back and never starts",
         {{Join, 1, {}}, {Join, 2, {}}, {Join, 3, {}}, {Navigate, 1, {1}}, {Navigate, 2, {1}},
          {Navigate, 3, {1}}, {Destroyed, 2, {1}}, {Answered, 1, {1, 3}}},
         3},
        {"a page holding its first navigation still starts in turn after a later refusal",
         {{Join, 1, {}}, {Join, 2, {}}, {Join, 3, {}}, {Navigate, 2, {}}, {Refused, 2, {}},
          {Navigate, 3, {}}, {Answered, 1, {2}}, {Answered, 2, {2, 3}}},
         3},
        {"a page made after the others are through goes at once",
         {{Join, 1, {}}, {Navigate, 1, {1}}, {Answered, 1, {1}}, {TimedOut, 0, {1}}, {Join, 2, {1}},
          {Navigate, 2, {1, 2}}},
         2},
    };
}

TEST(StartOrder, LaterPagesWaitForTheOneBeforeThemToBeThrough)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Driver driver;
        for (std::size_t i = 0; i < c.actions.size(); ++i) {
            driver.run(c.actions[i]);
            // The lists build on each other, so the test stops at the first wrong one instead of
            // reporting every later row.
            ASSERT_EQ(driver.started(), c.actions[i].started) << "after action " << i;
        }
        EXPECT_EQ(driver.gate(), c.gate_at_end);
    }
}

} // namespace
} // namespace quendal::platform
