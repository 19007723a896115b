// Rules that keep a page from taking its view hostage: dialog floods and crash loops.
// Plain state machines over times, so that they can be checked without an engine.
#pragma once

#include <cstdint>
#include <deque>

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

// A download counts as the user's when the user acted on the page shortly before.
inline constexpr Microseconds user_action_lasts = 10'000'000;

} // namespace quendal::platform
