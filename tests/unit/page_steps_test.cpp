// The order of a view's steps on the engine's reports, and where each report's steps end early.
#include "platform/rules/page_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendal::platform {
namespace {

using Steps = std::vector<std::string>;

// Flattens the steps into one line so that a mismatch prints both sequences as plain text: {"a",
// "b"} becomes "a, b", and no steps become an empty string.
std::string joined(const Steps& steps)
{
    std::string out;
    // The separator depends on `out` still being empty, so the first step gets none. An empty step
    // name at the front would go unseen, so each recorded step needs a name.
    for (const std::string& step : steps)
        out += (out.empty() ? "" : ", ") + step;
    return out;
}

// Every action of every report, recorded by name, with the answers a case gives.
struct Recorder final : PolicyActions, LoadActions, FailureActions, ProcessEndActions, WindowActions, InputActions {
    // Shared by the overrides below and filled in call order, so its content is the sequence a
    // test compares. It is never cleared: a recorder serves one call of the function under test.
    Steps steps;
    // From here down to find_takes are the answers, set before the call. The defaults describe the
    // plain course: the listener agrees, nothing is held back, a window is granted. A case then
    // changes only what it is about.
    bool too_large = false;
    ListenerWord word = ListenerWord::Go;
    bool hold = false;
    // Makes tell() report the view as gone, but only for the loading-done news; other news still
    // finds the view there.
    bool listener_destroys_view_on_loading_done = false;
    NetworkCuts::AfterFailure cut = NetworkCuts::AfterFailure::AsUsual;
    bool error_page = false;
    bool near_memory_limit = false;
    bool document_coming = false;
    bool reload_after_memory = true;
    CrashPolicy::Action crash = CrashPolicy::Action::Reload;
    bool granted = true;
    bool find_takes = true;

    void user_acted() override { steps.push_back("user acted"); }
    bool refuse_too_large() override { return record("too large?", too_large); }
    // Serves both decide_policy and window_asked, so the same "listener?" step appears in the
    // policy cases and in the new-window cases.
    ListenerWord listener_word() override
    {
        steps.push_back("listener?");
        return word;
    }
    void start_refused() override { steps.push_back("start refused"); }
    bool wait_for_turn() override { return record("wait for turn?", hold); }

    void parts_follow(LoadEvent) override { steps.push_back("parts follow"); }
    // Recorded by the load, failure and process-end tests alike: each of these reports can be the
    // one that ends the wait of the next view.
    void start_through() override { steps.push_back("start through"); }
    // The result says whether the view survived the news. On false load_changed has to stop, since
    // a further step would work on a destroyed view.
    bool tell(LoadNews news) override
    {
        // Indexed by the numeric value of LoadNews, so the names must stand in the order of those
        // values, and a new kind of news needs its name here too.
        const char* names[] = {"loading started", "navigation done", "loading done", "document ready"};
        steps.push_back(std::string("tell ") + names[static_cast<int>(news)]);
        return !(news == LoadNews::LoadingDone && listener_destroys_view_on_loading_done);
    }

    NetworkCuts::AfterFailure after_cut() override
    {
        steps.push_back("after cut?");
        return cut;
    }
    void reload_failed_address() override { steps.push_back("reload failed address"); }
    void show_too_large() override { steps.push_back("too large page"); }
    bool show_error_page() override { return record("error page?", error_page); }

    // An action that also answers: the process is forgotten in any case, and the result says
    // whether it ended near its memory limit. process_ended chooses between its memory steps and
    // its crash steps by it.
    bool forget_process() override { return record("forget process", near_memory_limit); }
    bool document_was_coming() override { return record("document coming?", document_coming); }
    bool reload_after_memory_end() override { return record("reload after memory?", reload_after_memory); }
    void show_blank() override { steps.push_back("blank"); }
    // Asking is a step of its own because it is what touches the crash count; the memory cases
    // below check that it is absent where the page is not loaded again.
    CrashPolicy::Action crash_verdict() override
    {
        steps.push_back("crash verdict?");
        return crash;
    }
    void show_gone_page() override { steps.push_back("gone page"); }
    void reload() override { steps.push_back("reload"); }

    bool window_granted() override { return record("granted?", granted); }

    bool find(BrowseAction) override { return record("find?", find_takes); }
    void user_gave_input() override { steps.push_back("user gave input"); }
    void browse(BrowseAction) override { steps.push_back("browse"); }

private:
    // Logs the question before giving the answer, so a question answered with no still shows in
    // the sequence. That is how a test sees where the steps stopped.
    bool record(const char* step, bool answer)
    {
        steps.push_back(step);
        return answer;
    }
};

// Runs decide_policy against prepared answers and compares both the verdict and the questions
// asked. The sequence matters as much as the verdict: Ignore alone would not show whether a turn
// was waited for after the listener had refused.
TEST(PageSteps, APolicyDecisionAsksInOrderAndStopsAtTheFirstNo)
{
    using enum PolicyKind;
    using enum PolicyVerdict;
    struct Case {
        const char* what;
        PolicyKind kind;
        bool gesture;
        // A whole recorder per case, so {} stands for the default answers.
        Recorder answers;
        PolicyVerdict verdict;
        Steps steps;
    };
    // These are filled in by assignment because Recorder has bases and virtual functions, which
    // rules out naming single members in an initializer.
    Recorder refusing;
    refusing.word = ListenerWord::Refused;
    Recorder gone;
    gone.word = ListenerWord::Gone;
    Recorder holding;
    holding.hold = true;
    Recorder too_large;
    too_large.too_large = true;
    // Refused and Gone give the same verdict but not the same steps: a refused start is noted with
    // "start refused", while a view that is gone gets no further call at all.
    const Case cases[] = {
        {"a click the listener lets go", Navigation, true, {}, EngineDecides,
         {"user acted", "listener?", "wait for turn?"}},
        // The click counts even though nothing starts.
        {"a click the listener refuses", Navigation, true, refusing, Ignore, {"user acted", "listener?", "start refused"}},
        {"the view went while the listener was asked", Navigation, false, gone, Ignore, {"listener?"}},
        {"a later view's first navigation", Navigation, false, holding, Held, {"listener?", "wait for turn?"}},
        {"a new window from a click", NewWindow, true, {}, EngineDecides, {"user acted"}},
        {"a new window without one", NewWindow, false, {}, EngineDecides, {}},
        {"a document past the limit", Response, false, too_large, Ignore, {"too large?"}},
        {"a document within it", Response, false, {}, EngineDecides, {"too large?"}},
        // A response is no gesture of the user's, whatever the engine says.
        {"a response said to be a gesture", Response, true, {}, EngineDecides, {"too large?"}},
        {"anything else", Other, true, {}, EngineDecides, {}},
    };
    // Copied on purpose: the table is const, and decide_policy writes its steps into the case's
    // own recorder.
    for (Case c : cases) {
        EXPECT_EQ(decide_policy(c.kind, c.gesture, c.answers), c.verdict) << c.what;
        EXPECT_EQ(joined(c.answers.steps), joined(c.steps)) << c.what;
    }
}

// Each event adds to the steps before it: parts first, then the start let through, then the
// listener. Telling the listener comes last because it may destroy the view, and then no later
// step may touch it.
TEST(PageSteps, TheListenerHearsOfALoadLastAndNothingFollowsAViewItDestroyed)
{
    using enum LoadEvent;
    struct Case {
        const char* what;
        LoadEvent event;
        // Makes a difference only for Finished, the one event here that tells "loading done". With
        // it set, "document ready" must be missing.
        bool destroys;
        Steps steps;
    };
    const Case cases[] = {
        // The first request has no answer yet: the next view still waits.
        {"started", Started, false, {"parts follow", "tell loading started"}},
        {"redirected", Redirected, false, {"parts follow", "start through"}},
        {"committed", Committed, false, {"parts follow", "start through", "tell navigation done"}},
        {"finished", Finished, false, {"parts follow", "start through", "tell loading done", "tell document ready"}},
        {"finished, and the listener ends the view", Finished, true,
         {"parts follow", "start through", "tell loading done"}},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, or the steps of the earlier cases would stand in front of
        // these.
        Recorder act;
        act.listener_destroys_view_on_loading_done = c.destroys;
        load_changed(c.event, act);
        EXPECT_EQ(joined(act.steps), joined(c.steps)) << c.what;
    }
}

// Follows load_failed through its choices. The start is let through first whatever the failure
// was, so a waiting view is not left behind by a load that came to nothing.
TEST(PageSteps, AFailedLoadIsReloadedOnceAfterACutOrShownAsOurPage)
{
    using AfterFailure = NetworkCuts::AfterFailure;
    using enum FailureVerdict;
    struct Case {
        const char* what;
        // The first flag marks a failure that may be a cut and leads to the "after cut?" question;
        // the second says whether there is an address to load again.
        FailedLoadFacts facts;
        AfterFailure cut;
        bool error_page;
        FailureVerdict verdict;
        Steps steps;
    };
    // With {true, true} and Reload the address is loaded again and no error page is asked for.
    // With {true, false} the same answer cannot be followed, so the steps fall through to "error
    // page?". The verdict then hangs on that answer: true gives Handled, false gives EngineLine.
    const Case cases[] = {
        {"cut by the network process's end", {true, true}, AfterFailure::Reload, false, Handled,
         {"start through", "after cut?", "reload failed address"}},
        // Nothing to load again: the failure is reported as any other.
        {"cut, with no address", {true, false}, AfterFailure::Reload, true, Handled,
         {"start through", "after cut?", "error page?"}},
        {"cut, and the page was the one too large", {true, true}, AfterFailure::TooLarge, true, Handled,
         {"start through", "after cut?", "too large page"}},
        {"cut for another reason", {true, true}, AfterFailure::AsUsual, true, Handled,
         {"start through", "after cut?", "error page?"}},
        // A cancelled load never asks what the network process's end did to it.
        {"cancelled", {false, true}, AfterFailure::Reload, false, EngineLine, {"start through", "error page?"}},
    };
    for (const Case& c : cases) {
        Recorder act;
        act.cut = c.cut;
        act.error_page = c.error_page;
        EXPECT_EQ(load_failed(c.facts, act), c.verdict) << c.what;
        EXPECT_EQ(joined(act.steps), joined(c.steps)) << c.what;
    }
}

// Checks which questions process_ended asks before it picks a page. Letting the start through and
// forgetting the process come first in every case, even when the program ended the process itself.
TEST(PageSteps, AnEndedProcessReloadsItsPageUnlessItKeepsEndingOrWasEndedOnPurpose)
{
    using enum ProcessEnd;
    using Action = CrashPolicy::Action;
    struct Case {
        const char* what;
        ProcessEnd why;
        // Becomes the answer of forget_process. It is separate from `why`, since the two can
        // disagree: Crashed with true takes the memory steps, MemoryLimit with false takes the
        // crash steps.
        bool near_memory_limit;
        bool document_coming;
        bool reload_after_memory;
        Action crash;
        Steps steps;
    };
    // Answers are also set where they must not be asked for. "ended by the program" claims the
    // memory limit and a coming document, yet stops after "forget process", which shows that the
    // reason outranks them.
    const Case cases[] = {
        {"a crash", Crashed, false, false, true, Action::Reload,
         {"start through", "forget process", "crash verdict?", "reload"}},
        {"a crash loop", Crashed, false, false, true, Action::ShowEmptyPage,
         {"start through", "forget process", "crash verdict?", "gone page"}},
        {"ended by the program", ByProgram, true, true, false, Action::ShowEmptyPage,
         {"start through", "forget process"}},
        // The crash count is not touched by a page that stays ended for its memory.
        {"ended near its memory limit again", MemoryLimit, true, false, false, Action::Reload,
         {"start through", "forget process", "document coming?", "reload after memory?", "blank"}},
        {"ended near its memory limit once", Crashed, true, false, true, Action::Reload,
         {"start through", "forget process", "document coming?", "reload after memory?", "crash verdict?",
          "reload"}},
        // A document without end would fill the next process too: it is not asked for again, even
        // the first time, and the crash count is not touched.
        {"ended near its memory limit taking in a document without end", Crashed, true, true, true,
         Action::Reload, {"start through", "forget process", "document coming?", "too large page"}},
        {"ended for memory, not having said so", MemoryLimit, false, true, false, Action::Reload,
         {"start through", "forget process", "crash verdict?", "reload"}},
    };
    for (const Case& c : cases) {
        Recorder act;
        act.near_memory_limit = c.near_memory_limit;
        act.document_coming = c.document_coming;
        act.reload_after_memory = c.reload_after_memory;
        act.crash = c.crash;
        process_ended(c.why, act);
        EXPECT_EQ(joined(act.steps), joined(c.steps)) << c.what;
    }
}

// window_asked opens a window only on two yeses, in this order. The flood case leaves the listener
// at Go, so the refusal can come from the missing grant alone.
TEST(PageSteps, ANewWindowNeedsTheGrantBeforeTheListenerIsAsked)
{
    struct Case {
        const char* what;
        bool granted;
        ListenerWord word;
        bool opens;
        Steps steps;
    };
    const Case cases[] = {
        {"granted and let", true, ListenerWord::Go, true, {"granted?", "listener?"}},
        {"a flood never reaches the listener", false, ListenerWord::Go, false, {"granted?"}},
        {"refused by the listener", true, ListenerWord::Refused, false, {"granted?", "listener?"}},
        {"the view went meanwhile", true, ListenerWord::Gone, false, {"granted?", "listener?"}},
    };
    for (const Case& c : cases) {
        Recorder act;
        act.granted = c.granted;
        act.word = c.word;
        EXPECT_EQ(window_asked(act), c.opens) << c.what;
        EXPECT_EQ(joined(act.steps), joined(c.steps)) << c.what;
    }
}

// Checks input_arrived by its result and its steps. The order matters for browsing: "user gave
// input" is recorded before "browse", so the action already counts as the user's when it runs.
TEST(PageSteps, TheFindBarTakesItsKeysFirstAndTheUserActsBeforeBrowsing)
{
    using enum BrowseAction;
    struct Case {
        const char* what;
        // Holds the action, whether the user's own input caused it, and whether the window is a
        // page's window. The last may be left out, as only the closing cases depend on it.
        InputFacts facts;
        bool find_takes;
        // True means the program used the input up; false leaves it to the page. A click on the
        // page gives input and is still false.
        bool handled;
        Steps steps;
    };
    // Who sent the key matters differently by action: F5 sent by the program still browses and
    // merely skips "user gave input", whereas printing sent by the program does nothing here and
    // stays with the page.
    const Case cases[] = {
        // The find bar's keys are the program's: they do not count as acting on the page.
        {"Ctrl+F with a find bar", {Find, true}, true, true, {"find?"}},
        {"Ctrl+F in full screen goes to the page", {Find, true}, false, false, {"find?", "user gave input"}},
        {"F3 from the program itself", {FindNext, false}, false, false, {"find?"}},
        {"Alt+Left", {Back, true}, true, true, {"user gave input", "browse"}},
        {"F5 the program sent", {Reload, false}, true, true, {"browse"}},
        {"a click on the page", {None, true}, true, false, {"user gave input"}},
        {"a key of the dialog over the page", {None, false}, true, false, {}},
        // Printing and closing: only the user's own press, and closing only a page's window.
        {"Ctrl+P the user pressed", {Print, true}, true, true, {"user gave input", "browse"}},
        {"Ctrl+P the program sent stays the page's", {Print, false}, true, false, {}},
        {"Ctrl+W in a page's window", {CloseWindow, true, true}, true, true, {"user gave input", "browse"}},
        {"Ctrl+W in the main window stays the page's", {CloseWindow, true, false}, true, false,
         {"user gave input"}},
        {"Ctrl+W the program sent to a page's window", {CloseWindow, false, true}, true, false, {}},
    };
    for (const Case& c : cases) {
        Recorder act;
        // Set even for cases that are no find action; their expected steps lack "find?", so the
        // answer cannot influence them.
        act.find_takes = c.find_takes;
        EXPECT_EQ(input_arrived(c.facts, act), c.handled) << c.what;
        EXPECT_EQ(joined(act.steps), joined(c.steps)) << c.what;
    }
}

} // namespace
} // namespace quendal::platform
