// The order of what a view does when the engine reports on its page: plain C++, so that
// the order and its early ends are checked without an engine, as the window's rules are.
//
// Each report has its steps here and a small set of actions that the view's owner carries
// out. An action that can end the view (telling the listener) says so, and nothing runs
// after it; an action that answers a question (the listener's word, whether a part took a
// key) is asked exactly where its answer is needed, since its effects can change what
// comes next. Only the owner's code knows the toolkit.
#pragma once

#include "platform/rules/browse_keys.h"
#include "platform/rules/load_error.h"
#include "platform/rules/network_watch.h"
#include "platform/rules/web_guard.h"

namespace quendal::platform {

// How far a page's load has come, as the engine reports it.
enum class LoadEvent { Started, Redirected, Committed, Finished };

// ---- A decision the engine asks for before it navigates or takes a response.

enum class PolicyKind { Navigation, NewWindow, Response, Other };

// What the listener says to a navigation; Gone when what it set off destroyed the view.
enum class ListenerWord { Go, Refused, Gone };

// What the owner does with the engine's decision.
enum class PolicyVerdict {
    EngineDecides, // the engine's own decision
    Ignore,        // refused
    Held,          // kept until the start order lets the view go
};

class PolicyActions {
public:
    virtual void user_acted() = 0;
    // True when the response is a main document past the size limit: our page says so instead.
    virtual bool refuse_too_large() = 0;
    virtual ListenerWord listener_word() = 0;
    virtual void start_refused() = 0;
    // True when the view's first navigation waits for the views before it.
    virtual bool wait_for_turn() = 0;

protected:
    ~PolicyActions() = default;
};

inline PolicyVerdict decide_policy(PolicyKind kind, bool user_gesture, PolicyActions& act)
{
    // 1. A user's gesture is the user acting on the page even when the navigation
    //    is then refused or held: the click happened, and the page's dialogs
    //    after it are shown again. (Grants, a download's among them, come only
    //    from the input itself.)
    if (user_gesture && (kind == PolicyKind::Navigation || kind == PolicyKind::NewWindow))
        act.user_acted();
    // 2. A page's own document past the size limit is refused before the engine takes it in.
    if (kind == PolicyKind::Response)
        return act.refuse_too_large() ? PolicyVerdict::Ignore : PolicyVerdict::EngineDecides;
    if (kind != PolicyKind::Navigation)
        return PolicyVerdict::EngineDecides;
    // 3. The listener's word before the start order's: a navigation it refuses
    //    never starts, so it must not be held, nor hold later views back.
    switch (act.listener_word()) {
    case ListenerWord::Gone:
        return PolicyVerdict::Ignore; // the view went while the listener was asked
    case ListenerWord::Refused:
        act.start_refused();
        return PolicyVerdict::Ignore;
    case ListenerWord::Go:
        break;
    }
    // 4. A later view's first navigation waits for the views before it.
    return act.wait_for_turn() ? PolicyVerdict::Held : PolicyVerdict::EngineDecides;
}

// ---- The load's progress.

// What the listener hears of a load.
enum class LoadNews { LoadingStarted, NavigationDone, LoadingDone, DocumentReady };

class LoadActions {
public:
    // The view's parts follow the load: a new document's dialog count and zoom, whether
    // the user moved on from our error page, where the main document stands.
    virtual void parts_follow(LoadEvent event) = 0;
    virtual void start_through() = 0;
    // False when what the listener set off destroyed the view.
    virtual bool tell(LoadNews news) = 0;

protected:
    ~LoadActions() = default;
};

inline void load_changed(LoadEvent event, LoadActions& act)
{
    // 1. Ours first, before anything reacts to the new state of the load.
    act.parts_follow(event);
    // 2. A redirect or a committed page both mean that the first request got its
    //    answer: the next view goes now, not after whatever the listener does.
    if (event != LoadEvent::Started)
        act.start_through();
    // 3. The listener last: what it sets off may destroy the view and its owner
    //    with it, so nothing of ours runs after it.
    switch (event) {
    case LoadEvent::Started:
        act.tell(LoadNews::LoadingStarted);
        break;
    case LoadEvent::Committed:
        act.tell(LoadNews::NavigationDone);
        break;
    case LoadEvent::Finished:
        if (act.tell(LoadNews::LoadingDone))
            act.tell(LoadNews::DocumentReady);
        break;
    case LoadEvent::Redirected:
        break;
    }
}

// ---- A load that failed.

struct FailedLoadFacts {
    // It stopped for a reason of its own, rather than being cancelled or refused on purpose.
    bool cut_short = false;
    bool has_address = false;
};

enum class FailureVerdict { EngineLine, Handled };

class FailureActions {
public:
    virtual void start_through() = 0;
    // What the end of the network process means for this load; asked only of a load cut short.
    virtual NetworkCuts::AfterFailure after_cut() = 0;
    virtual void reload_failed_address() = 0;
    virtual void show_too_large() = 0;
    // True when the program's own page is shown for the failure instead of the engine's line.
    virtual bool show_error_page() = 0;

protected:
    ~FailureActions() = default;
};

inline FailureVerdict load_failed(const FailedLoadFacts& facts, FailureActions& act)
{
    // 1. A failure is the first request's answer too: the next view goes now.
    act.start_through();
    // 2. A load that the end of the network process cut is loaded again, once.
    switch (facts.cut_short ? act.after_cut() : NetworkCuts::AfterFailure::AsUsual) {
    case NetworkCuts::AfterFailure::AsUsual:
        break;
    case NetworkCuts::AfterFailure::Reload:
        if (facts.has_address) {
            act.reload_failed_address();
            return FailureVerdict::Handled;
        }
        break;
    case NetworkCuts::AfterFailure::TooLarge:
        act.show_too_large();
        return FailureVerdict::Handled;
    }
    // 3. The program's own page in place of the engine's line.
    return act.show_error_page() ? FailureVerdict::Handled : FailureVerdict::EngineLine;
}

// ---- The page's web process ended.

enum class ProcessEnd { Crashed, MemoryLimit, ByProgram };

class ProcessEndActions {
public:
    virtual void start_through() = 0;
    // The next process owes no answer to the ended one's probes; true when the ended
    // one said it was near its memory limit (which the next one has not said).
    virtual bool forget_process() = 0;
    // The ended process's page was taking in a main document whose length nobody announced when it
    // said it was near its memory limit.
    virtual bool document_was_coming() = 0;
    // Whether a page ended for its memory is loaded again, or stays ended.
    virtual bool reload_after_memory_end() = 0;
    virtual void show_blank() = 0;
    virtual void show_too_large() = 0;
    virtual CrashPolicy::Action crash_verdict() = 0;
    virtual void show_gone_page() = 0;
    virtual void reload() = 0;

protected:
    ~ProcessEndActions() = default;
};

inline void process_ended(ProcessEnd why, ProcessEndActions& act)
{
    // 1. The ended process will answer no request: the next view goes now, and
    //    the reload below is this view's own business.
    act.start_through();
    // 2. The next process owes no answer to the probes the ended one had, nor is it near the memory limit.
    const bool near_memory_limit = act.forget_process();
    // 3. A crash reloads the page, unless the page keeps crashing; a process
    //    that was ended on purpose (a hang) has its own page shown already.
    if (why == ProcessEnd::ByProgram)
        return;
    // 4. What filled the process was a document without end: our page says so, and it is not loaded
    //    again, as each try would take the process to its limit once more.
    if (near_memory_limit && act.document_was_coming()) {
        act.show_too_large();
        return;
    }
    // 5. A page ended for its memory once more after its reload stays ended.
    if (near_memory_limit && !act.reload_after_memory_end()) {
        act.show_blank();
        return;
    }
    // 6. The error page says why the page stopped; it runs nothing of the page's.
    if (act.crash_verdict() == CrashPolicy::Action::ShowEmptyPage)
        act.show_gone_page();
    else
        act.reload();
}

// ---- A page asks for a new window.

class WindowActions {
public:
    // The user's last action allows one window, and not too many are open.
    virtual bool window_granted() = 0;
    virtual ListenerWord listener_word() = 0;

protected:
    ~WindowActions() = default;
};

// True when the page gets its window.
inline bool window_asked(WindowActions& act)
{
    // 1. Ours before the listener's: a flood of requests never reaches it.
    if (!act.window_granted())
        return false;
    // 2. The listener's word; the view's own page stays as it is either way.
    return act.listener_word() == ListenerWord::Go;
}

// ---- Input from the keyboard or the mouse that reached the view.

struct InputFacts {
    BrowseAction action = BrowseAction::None;
    // The user's own input, for the page itself (not the program's, nor for a dialog over it).
    bool meant_for_page = false;
    // The view is in a window a page opened, not in the main window.
    bool in_page_window = false;
};

class InputActions {
public:
    // True when the find bar took the key (it has no place in full screen).
    virtual bool find(BrowseAction action) = 0;
    virtual void user_gave_input() = 0;
    virtual void browse(BrowseAction action) = 0;

protected:
    ~InputActions() = default;
};

// True when the input is the view's, and the page does not see it.
inline bool input_arrived(InputFacts facts, InputActions& act)
{
    // 1. The find bar's keys are the user's to the program, not to the page.
    if (is_find_action(facts.action)) {
        if (act.find(facts.action))
            return true;
        facts.action = BrowseAction::None;
    }
    // 2. Printing and closing need the user's own press; the main window's closing is
    //    the window's own rules' (Esc, its close button), so there Ctrl+W stays the page's.
    if (needs_users_own_press(facts.action) &&
        (!facts.meant_for_page || (facts.action == BrowseAction::CloseWindow && !facts.in_page_window)))
        facts.action = BrowseAction::None;
    // 3. Whatever the input does next, the user acted on the page.
    if (facts.meant_for_page)
        act.user_gave_input();
    // 4. The browsing keys and buttons are the view's, before the page sees them:
    //    a page that took Alt+Left or F5 would leave the user stuck on it.
    if (facts.action == BrowseAction::None)
        return false;
    act.browse(facts.action);
    return true;
}

} // namespace quendal::platform
