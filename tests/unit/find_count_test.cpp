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
