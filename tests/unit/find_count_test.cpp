// The find bar's "current/all" count as the user steps through the matches.
#include "platform/rules/find_count.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendal::platform {
namespace {

using Step = FindCount::Step;

struct Move {
    Step step;
    unsigned matches; // the engine's answer
    std::string shown;
};

// Each run from a fresh count: every move's answer and what the bar shows after it.
void play(const std::vector<std::vector<Move>>& runs)
{
    for (std::size_t r = 0; r < runs.size(); ++r) {
        FindCount count;
        for (std::size_t m = 0; m < runs[r].size(); ++m) {
            const Move& move = runs[r][m];
            count.asked(move.step);
            count.found(move.matches);
            EXPECT_EQ(count.text(true), move.shown) << "run " << r << " move " << m;
        }
    }
}

TEST(FindCount, StepsThroughTheMatchesAndWrapsAtBothEnds)
{
    // A step's answer is the engine's: it says 1 (there is a match), not how many there are.
    const std::vector<std::vector<Move>> runs = {
        {{Step::NewSearch, 3, "1/3"}, {Step::Next, 1, "2/3"}, {Step::Next, 1, "3/3"}, {Step::Next, 1, "1/3"}},
        {{Step::NewSearch, 3, "1/3"}, {Step::Previous, 1, "3/3"}, {Step::Previous, 1, "2/3"}},
        {{Step::NewSearch, 17, "1/17"}, {Step::Next, 1, "2/17"}, {Step::Previous, 1, "1/17"}},
        // Typing more starts again at the first match of the new text.
        {{Step::NewSearch, 5, "1/5"}, {Step::Next, 1, "2/5"}, {Step::NewSearch, 2, "1/2"}},
        // Nothing found, then found again.
        {{Step::NewSearch, 0, "无匹配"}, {Step::Next, 0, "无匹配"}, {Step::NewSearch, 1, "1/1"},
         {Step::Next, 1, "1/1"}, {Step::Previous, 1, "1/1"}},
        // The matches went from the page while stepping.
        {{Step::NewSearch, 4, "1/4"}, {Step::Next, 1, "2/4"}, {Step::Next, 0, "无匹配"}},
    };
    play(runs);
}

TEST(FindCount, CountsNoFurtherThanAThousand)
{
    // The engine answers a search with more matches than it was asked to count with any larger number
    // (its own "more" is the largest unsigned).
    constexpr unsigned more = ~0u;
    const std::vector<std::vector<Move>> runs = {
        {{Step::NewSearch, 1000, "1/1000"}, {Step::Previous, 1, "1000/1000"}, {Step::Next, 1, "1/1000"}},
        {{Step::NewSearch, 1001, "1/1000+"}, {Step::Next, 1, "2/1000+"}, {Step::Previous, 1, "1/1000+"}},
        {{Step::NewSearch, more, "1/1000+"}, {Step::Previous, 1, "1000+"}, {Step::Next, 1, "1000+"},
         {Step::Previous, 1, "1000+"}},
        // A new search finds its place again, and a smaller count is exact again.
        {{Step::NewSearch, more, "1/1000+"}, {Step::Previous, 1, "1000+"}, {Step::NewSearch, more, "1/1000+"},
         {Step::NewSearch, 7, "1/7"}, {Step::Previous, 1, "7/7"}},
        {{Step::NewSearch, more, "1/1000+"}, {Step::Next, 0, "无匹配"}, {Step::NewSearch, 2, "1/2"}},
    };
    play(runs);
    // Stepping from the first to the last counted one, and on past it.
    FindCount count;
    count.asked(Step::NewSearch);
    count.found(more);
    count.asked(Step::Next);
    for (unsigned i = 1; i < FindCount::most_counted; ++i)
        count.found(1);
    EXPECT_EQ(count.text(true), "1000/1000+");
    count.found(1);
    EXPECT_EQ(count.text(true), "1000+");
}

TEST(FindCount, ShowsNothingWhileThereIsNothingToLookFor)
{
    FindCount count;
    count.asked(Step::NewSearch);
    count.found(3);
    EXPECT_EQ(count.text(false), "");
    count.nothing_found();
    EXPECT_EQ(count.text(true), "无匹配");
}

} // namespace
} // namespace quendal::platform
