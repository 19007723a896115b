// Rules that keep a page from taking its view hostage: dialog floods, crash loops,
// and what only a user's action may set off (new windows, the print dialog, a download).
// Plain state machines over times, so that they can be checked without an engine.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace quendal::platform {

using Microseconds = std::int64_t;

// A page may show a few script dialogs in a row; after that, until the user
// acts on the page or the page navigates, its dialogs are answered with their
// defaults without being shown.
class DialogFlood {
public:
    static constexpr int shown_in_a_row = 3;

    // Whether the next dialog is shown to the user.
    bool show_next()
    {
        if (m_in_a_row >= shown_in_a_row)
            return false;
        ++m_in_a_row;
        return true;
    }
    void user_acted() { m_in_a_row = 0; }
    void navigated() { m_in_a_row = 0; }

private:
    int m_in_a_row = 0;
};

// After its web process ends unexpectedly a view loads its page again, once per
// crash; a crash soon after the last one, or too many in a minute, leaves it
// on an empty page instead, so that a page that kills its process on every load
// cannot keep the machine busy.
class CrashPolicy {
public:
    static constexpr Microseconds soon = 5'000'000;
    static constexpr Microseconds minute = 60'000'000;
    static constexpr int reloads_per_minute = 3;

    enum class Action { Reload, ShowEmptyPage };

    Action on_crash(Microseconds now)
    {
        const bool soon_after = !m_crashes.empty() && now - m_crashes.back() < soon;
        m_crashes.push_back(now);
        while (!m_crashes.empty() && now - m_crashes.front() >= minute)
            m_crashes.pop_front();
        if (soon_after || static_cast<int>(m_crashes.size()) > reloads_per_minute)
            return Action::ShowEmptyPage;
        return Action::Reload;
    }

private:
    std::deque<Microseconds> m_crashes;
};

// One user action lets its page set off one thing that only a user may ask for.
// A click whose handler asks a hundred times gets its first request; the rest
// of that click, and anything asked long after it, gets nothing.
class ActionGrant {
public:
    // As long as careful browsers let a page act on a click it was given.
    static constexpr Microseconds lasts = 5'000'000;

    explicit ActionGrant(Microseconds lasting = lasts) : m_lasting(lasting) {}

    void user_acted(Microseconds now) { m_acted_at = now; }
    // Whether a request now is the one the last action allows; it uses the
    // action up whether or not the request then goes ahead.
    bool take(Microseconds now)
    {
        const bool granted = m_acted_at && now - *m_acted_at < m_lasting;
        m_acted_at.reset();
        return granted;
    }

private:
    Microseconds m_lasting;
    std::optional<Microseconds> m_acted_at;
};

// Windows that pages opened, all views together, at most at once: past this a
// page's new window is refused, however many actions asked for it.
inline constexpr int page_windows_at_once = 8;

// A page's request for a new window.
inline bool may_open_window(ActionGrant& grant, Microseconds now, int page_windows_open)
{
    const bool granted = grant.take(now);
    return granted && page_windows_open < page_windows_at_once;
}

// A page's request for the print dialog: the user's, from a page the user can
// see, and never a second dialog over the view's first.
inline bool may_print(ActionGrant& grant, Microseconds now, bool page_shown, bool dialog_open)
{
    const bool granted = grant.take(now);
    return granted && page_shown && !dialog_open;
}

// A download's answer comes from a server, which may take a while after the
// click that asked for it: its grant lasts longer than the others.
inline constexpr Microseconds download_grant_lasts = 10'000'000;

// A download a page starts: the user's, and never a second save dialog over
// the view's first (nor over one whose dialog is still to come).
inline bool may_download(ActionGrant& grant, Microseconds now, bool dialog_pending)
{
    const bool granted = grant.take(now);
    return granted && !dialog_pending;
}

} // namespace quendal::platform
