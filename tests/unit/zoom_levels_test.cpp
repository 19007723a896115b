// Zoom steps, and the line format of the zoom file of earlier runs.
#include "platform/rules/zoom_levels.h"

#include <gtest/gtest.h>

#include <string>

namespace quendal::platform {
namespace {

// Zooming moves along a fixed ladder of levels, and these tables pin where zoom_in and zoom_out
// land from on, between and beyond its steps. The rest holds read_zoom_levels to the older format
// of a header and then a host, one space and a level on each line. One bad line must empty the
// whole result, so half a file does not pass for a full one.
TEST(ZoomSteps, InAndOutWalkTheStepsAndStopAtTheEnds)
{
    struct Case {
        double from;
        double in;
        double out;
    };
    // 1.0999 counts as 1.1, so zooming in gives 1.25; going to 1.1 would look as if nothing had
    // happened.
    const Case cases[] = {
        {1.0, 1.1, 0.9},   {1.1, 1.25, 1.0},  {0.9, 1.0, 0.8},  {0.3, 0.5, 0.3}, {3.0, 3.0, 2.5},
        {2.5, 3.0, 2.0},   {0.5, 0.67, 0.3},  {0.67, 0.75, 0.5},
        // Between two steps, each way goes to the nearest step that way.
        {1.2, 1.25, 1.1},  {0.31, 0.5, 0.3},
        // A level read back a hair off its step is that step.
        {1.0999, 1.25, 1.0}, {1.1001, 1.25, 1.0},
        // Out of range (never stored, but an engine may report it).
        {0.1, 0.3, 0.3},   {5.0, 3.0, 3.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(zoom_in(c.from), c.in) << "in from " << c.from;
        EXPECT_DOUBLE_EQ(zoom_out(c.from), c.out) << "out from " << c.from;
    }
}

TEST(ZoomSteps, EveryStepIsReachedGoingUpFromTheSmallest)
{
    double level = zoom_min;
    std::string seen = zoom_percent(level);
    // The assignment inside the call both climbs and prints. The loop ends only because zoom_in
    // rises at each step until it reaches zoom_max.
    while (level < zoom_max)
        seen += " " + zoom_percent(level = zoom_in(level));
    EXPECT_EQ(seen, "30% 50% 67% 75% 80% 90% 100% 110% 125% 150% 175% 200% 250% 300%");
}

TEST(OldZoomFile, EmptyOrDamagedFilesAreRefusedWhole)
{
    const std::string header = std::string(zoom_file_header) + "\n";
    struct Case {
        const char* what;
        std::string text;
        std::string problem;
    };
    const Case cases[] = {
        {"empty", "", "the file is empty"},
        {"another file's text", "[Settings]\nzoom=1\n", "it is not a zoom file"},
        {"a newer format", "quendal zoom levels 2\na.test 1.5\n", "it is not a zoom file"},
        {"binary garbage", std::string("\x00\xff\x10zz", 5), "it is not a zoom file"},
        {"no level", header + "a.test 1.5\nb.test\n", "line 3 is damaged"},
        {"not a number", header + "a.test big\n", "line 2 is damaged"},
        {"a number and more", header + "a.test 1.5x\n", "line 2 is damaged"},
        {"two spaces", header + "a.test  1.5\n", "line 2 is damaged"},
        {"too big", header + "a.test 40\n", "line 2 is damaged"},
        {"too small", header + "a.test 0.01\n", "line 2 is damaged"},
        {"not finite", header + "a.test nan\n", "line 2 is damaged"},
        {"a blank line inside", header + "a.test 1.5\n\nb.test 2\n", "line 3 is damaged"},
        {"cut off in a line", header + "a.test 1.5\nb.te", "line 3 is damaged"},
    };
    for (const Case& c : cases) {
        const ZoomFileContents got = read_zoom_levels(c.text);
        EXPECT_EQ(got.problem, c.problem) << c.what;
        EXPECT_TRUE(got.levels.empty()) << c.what;
    }
}

TEST(OldZoomFile, AcceptsTheFileWithoutItsLastLineEndAndTheLaterOfTwoLines)
{
    const std::string header = std::string(zoom_file_header) + "\n";
    EXPECT_EQ(read_zoom_levels(header).levels, ZoomLevels{});
    // Checked as well as the levels, because a refused file has no levels either.
    EXPECT_EQ(read_zoom_levels(header).problem, "");
    // The last line has no line end but is complete, unlike the "b.te" cut off above, so it
    // counts. Of the two lines for a.test the later one wins, giving 2.
    const ZoomFileContents got = read_zoom_levels(header + "a.test 1.5\na.test 2\nb.test 0.5");
    EXPECT_EQ(got.problem, "");
    EXPECT_EQ(got.levels, (ZoomLevels{{"a.test", 2.0}, {"b.test", 0.5}}));
}

} // namespace
} // namespace quendal::platform
