// When a view's web process counts as hung.
#include "platform/rules/hang_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendal::platform {
namespace {

// Replays short timelines against a HangWatch and asks at chosen moments whether the page counts
// as hung. A step is a moment and an action; play() runs a case's steps on a fresh watch in the
// order written and keeps the probes handed out, so that a later step can answer one of them.
// Between them the cases show two limits for an unanswered probe, thirty seconds in general and
// ten seconds of being shown, and what holds them off or restarts them: a dialog, the program's
// own work and the end of the process. The last test leaves the timelines and asks when a new
// probe may be sent.
constexpr Microseconds ms = 1000;

enum class Do { Send, Answer, AnswerFirst, Show, Hide, DialogUp, DialogGone, WorkAsked, WorkAnswered, ProcessEnded, ExpectHung, ExpectAnswering };

struct Step {
    // Counted in milliseconds despite the type: play() multiplies by ms before the watch sees it,
    // so 30'000 here reaches the watch as 30,000,000 microseconds.
    Microseconds at_ms;
    Do what;
};

struct HangCase {
    std::string name;
    std::vector<Step> steps;
};

// Answer: the latest probe; AnswerFirst: the case's first probe, which may
// have gone to a process that has ended since.
void play(const HangCase& c)
{
    // One watch per case, so nothing carries over. It starts out hidden, which is why the cases
    // for hidden pages have no Hide step.
    HangWatch watch;
    // Grows by one with each Send and never shrinks. Answer and AnswerFirst read its ends, so a
    // case needs a Send before either of them.
    std::vector<HangWatch::Probe> probes;
    for (const Step& step : c.steps) {
        const Microseconds now = step.at_ms * ms;
        switch (step.what) {
        case Do::Send:
            probes.push_back(watch.probe_sent(now));
            break;
        case Do::Answer:
            watch.answered(probes.back());
            break;
        case Do::AnswerFirst:
            watch.answered(probes.front());
            break;
        case Do::Show:
            watch.set_shown(true, now);
            break;
        case Do::Hide:
            watch.set_shown(false, now);
            break;
        case Do::DialogUp:
            watch.set_dialog_up(true, now);
            break;
        case Do::DialogGone:
            watch.set_dialog_up(false, now);
            break;
        case Do::WorkAsked:
            watch.set_program_working(true, now);
            break;
        case Do::WorkAnswered:
            watch.set_program_working(false, now);
            break;
        case Do::ProcessEnded:
            watch.process_ended();
            break;
        case Do::ExpectHung:
            // A failed expectation does not stop the case: the later steps still run, and the name
            // and time in the message tell which step it was.
            EXPECT_TRUE(watch.hung(now)) << c.name << ", at " << step.at_ms << " ms";
            break;
        case Do::ExpectAnswering:
            EXPECT_FALSE(watch.hung(now)) << c.name << ", at " << step.at_ms << " ms";
            break;
        }
    }
}

TEST(HangWatch, DeadlinesFollowWhetherThePageIsSeen)
{
    // The limits are inclusive: one millisecond earlier the page still answers. Whichever limit
    // comes first decides. Shown at 5 s, the ten seconds end at 15 s, before the thirty; shown at
    // 25 s they would end at 35 s, so the thirty seconds from the probe win. Hiding throws the
    // seen time away: 8 s seen, then shown again at 9 s, gives 19 s and not 11 s. With probes at
    // 0, 2 and 4 s the first one sets the deadline at 10 s.
    const std::vector<HangCase> cases = {
        {"hidden, never answers", {{0, Do::Send}, {29'999, Do::ExpectAnswering}, {30'000, Do::ExpectHung}}},
        {"shown, never answers",
         {{0, Do::Show}, {0, Do::Send}, {9'999, Do::ExpectAnswering}, {10'000, Do::ExpectHung}}},
        {"answers just in time, then no more probes",
         {{0, Do::Show}, {0, Do::Send}, {9'900, Do::Answer}, {60'000, Do::ExpectAnswering}}},
        {"shown 5 s after the probe: ten seconds of being seen",
         {{0, Do::Send}, {5'000, Do::Show}, {14'999, Do::ExpectAnswering}, {15'000, Do::ExpectHung}}},
        {"shown late: the hidden deadline still holds",
         {{0, Do::Send}, {25'000, Do::Show}, {29'999, Do::ExpectAnswering}, {30'000, Do::ExpectHung}}},
        {"hidden again before ten seconds seen",
         {{0, Do::Show}, {0, Do::Send}, {5'000, Do::Hide}, {12'000, Do::ExpectAnswering}, {29'999, Do::ExpectAnswering},
          {30'000, Do::ExpectHung}}},
        {"shown, hidden and shown again: the seen time starts again",
         {{0, Do::Show}, {0, Do::Send}, {8'000, Do::Hide}, {9'000, Do::Show}, {18'999, Do::ExpectAnswering},
          {19'000, Do::ExpectHung}}},
        {"the oldest unanswered probe counts, not the latest",
         {{0, Do::Show}, {0, Do::Send}, {2'000, Do::Send}, {4'000, Do::Send}, {10'000, Do::ExpectHung}}},
    };
    for (const HangCase& c : cases)
        play(c);
}

TEST(HangWatch, OnlyTheCurrentProcessesAnswersCount)
{
    // The end of a process drops its outstanding probe but not the fact that the view is shown:
    // the probe sent at 12 s is due at 22 s, the limit for a shown page, with no second Show. The
    // answer at 13 s belongs to the first probe and must leave that deadline alone.
    const std::vector<HangCase> cases = {
        {"a late answer of the ended process does not clear the new one's probe",
         {{0, Do::Show}, {0, Do::Send}, {10'000, Do::ProcessEnded}, {12'000, Do::Send}, {13'000, Do::AnswerFirst},
          {21'999, Do::ExpectAnswering}, {22'000, Do::ExpectHung}}},
        {"the new process starts with nothing outstanding",
         {{0, Do::Show}, {0, Do::Send}, {10'000, Do::ExpectHung}, {10'000, Do::ProcessEnded},
          {60'000, Do::ExpectAnswering}}},
        {"the new process's answer clears its probe",
         {{0, Do::Show}, {0, Do::Send}, {10'000, Do::ProcessEnded}, {12'000, Do::Send}, {13'000, Do::Answer},
          {60'000, Do::ExpectAnswering}}},
    };
    for (const HangCase& c : cases)
        play(c);
}

TEST(HangWatch, TimeWithTheEnginesDialogUpNeverCounts)
{
    // Closing a dialog starts the full limit again instead of resuming it. The shown page had used
    // 1 s before its dialog, yet is hung 10 s after the dialog goes, at 70 s and not 69 s; the
    // hidden one gets its whole thirty seconds from 90 s.
    const std::vector<HangCase> cases = {
        {"an alert read for a minute",
         {{0, Do::Show}, {0, Do::Send}, {1'000, Do::DialogUp}, {60'000, Do::ExpectAnswering}, {61'000, Do::Answer},
          {120'000, Do::ExpectAnswering}}},
        {"the page stops answering once its dialog is gone",
         {{0, Do::Show}, {0, Do::Send}, {1'000, Do::DialogUp}, {60'000, Do::DialogGone}, {69'999, Do::ExpectAnswering},
          {70'000, Do::ExpectHung}}},
        {"a hidden page's dialog waits for the user too",
         {{0, Do::Send}, {1'000, Do::DialogUp}, {90'000, Do::ExpectAnswering}, {90'000, Do::DialogGone},
          {119'999, Do::ExpectAnswering}, {120'000, Do::ExpectHung}}},
        {"a dialog that went with its process stops nothing",
         {{0, Do::Show}, {1'000, Do::DialogUp}, {5'000, Do::ProcessEnded}, {6'000, Do::Send}, {16'000, Do::ExpectHung}}},
    };
    for (const HangCase& c : cases)
        play(c);
}

TEST(HangWatch, TheProgramsOwnWorkInThePageNeverCounts)
{
    // While work is pending the ten-second limit is off but the thirty-second one is not, or a
    // request that never returns would hide a hang for good. Work asked at 5 s after a probe at 0
    // s gives 35 s. Asking again at 20 s must not move the start, or repeated requests could put
    // the deadline off without end. Once the work is answered, the ten seconds run from that
    // answer.
    const std::vector<HangCase> cases = {
        {"a shown page's find answered after 25 s",
         {{0, Do::Show}, {0, Do::WorkAsked}, {1'000, Do::Send}, {25'000, Do::ExpectAnswering}, {25'000, Do::WorkAnswered},
          {25'100, Do::Answer}, {120'000, Do::ExpectAnswering}}},
        {"the probe waits behind the find, then the page hangs: ten seconds from the find's answer",
         {{0, Do::Show}, {0, Do::Send}, {1'000, Do::WorkAsked}, {20'000, Do::WorkAnswered},
          {29'999, Do::ExpectAnswering}, {30'000, Do::ExpectHung}}},
        {"a find that is never answered: the hidden deadline from the later of probe and find",
         {{0, Do::Show}, {0, Do::Send}, {5'000, Do::WorkAsked}, {34'999, Do::ExpectAnswering},
          {35'000, Do::ExpectHung}}},
        {"asked again while still working: the first request's start holds",
         {{0, Do::Show}, {0, Do::WorkAsked}, {0, Do::Send}, {20'000, Do::WorkAsked}, {29'999, Do::ExpectAnswering},
          {30'000, Do::ExpectHung}}},
        {"work that went with its process shields nothing",
         {{0, Do::Show}, {0, Do::WorkAsked}, {1'000, Do::ProcessEnded}, {2'000, Do::Send}, {11'999, Do::ExpectAnswering},
          {12'000, Do::ExpectHung}}},
        {"a dialog over the page while the find waits: neither counts",
         {{0, Do::Show}, {0, Do::Send}, {0, Do::WorkAsked}, {1'000, Do::DialogUp}, {90'000, Do::ExpectAnswering},
          {90'000, Do::DialogGone}, {90'000, Do::WorkAnswered}, {99'999, Do::ExpectAnswering},
          {100'000, Do::ExpectHung}}},
    };
    for (const HangCase& c : cases)
        play(c);
}

TEST(HangWatch, OneProbeAtATime)
{
    HangWatch watch;
    EXPECT_TRUE(watch.should_probe());
    const auto probe = watch.probe_sent(0);
    EXPECT_FALSE(watch.should_probe());
    watch.answered(probe);
    EXPECT_TRUE(watch.should_probe());
    // The token is not kept, since this probe is never answered: the end of the process is what
    // makes room for the next one.
    watch.probe_sent(1);
    watch.process_ended();
    EXPECT_TRUE(watch.should_probe()) << "a probe to an ended process waits for nothing";
    // An answer to a probe that was settled long ago has to be harmless, as replies can arrive
    // late.
    watch.answered(probe);
    EXPECT_TRUE(watch.should_probe());
}

} // namespace
} // namespace quendal::platform
