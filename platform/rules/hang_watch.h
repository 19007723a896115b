// When a view's web process counts as hung: a rule over the times of its probes and answers.
#pragma once

#include <algorithm>
#include <cstdint>

namespace quendal::platform {

using Microseconds = std::int64_t;

// The view sends its web process a trivial request now and then; a process that
// leaves one unanswered for long enough is hung. A page the user looks at gets
// less time than a hidden one, which costs only a core. While the engine shows
// a dialog of its own over the page (a script's alert), the page waits for the
// user, not the other way round: that time never counts. Nor does the time the
// process spends on work the program asked of it (a find in the page): a probe
// waits behind that work as it would behind a runaway script, but the page is
// busy for the program, not hung. Only work that itself goes unanswered past
// the hidden deadline counts, so that a page hung before the work came in is
// still found.
class HangWatch {
public:
    static constexpr Microseconds probe_every = 2'000'000;
    static constexpr Microseconds shown_deadline = 10'000'000;
    static constexpr Microseconds hidden_deadline = 30'000'000;

    // Which process a probe went to: an answer from an earlier one means nothing.
    using Probe = std::uint64_t;

    // Whether a probe should go out now: one at a time, so that a hung process
    // does not pile them up.
    bool should_probe() const { return !m_waiting; }
    Probe probe_sent(Microseconds now)
    {
        if (!m_waiting) {
            m_waiting = true;
            m_waiting_since = now;
        }
        return m_process;
    }
    void answered(Probe probe)
    {
        if (probe == m_process)
            m_waiting = false;
    }

    // The view is on screen from `now`, or no longer.
    void set_shown(bool shown, Microseconds now)
    {
        if (shown && !m_shown)
            m_shown_since = now;
        m_shown = shown;
    }

    // The engine shows a dialog over the page, or no longer. The clock starts
    // again when it goes: the page could not answer while it was up.
    void set_dialog_up(bool up, Microseconds now)
    {
        if (m_dialog_up && !up)
            m_resumed_at = now;
        m_dialog_up = up;
    }

    // The process works on a request of the program's from `now`, or no longer.
    // Its clock starts again when the work is answered, as after a dialog.
    void set_program_working(bool working, Microseconds now)
    {
        if (working && !m_program_working)
            m_working_since = now;
        if (m_program_working && !working)
            m_resumed_at = now;
        m_program_working = working;
    }

    bool hung(Microseconds now) const
    {
        if (!m_waiting || m_dialog_up)
            return false;
        const Microseconds since = std::max(m_waiting_since, m_resumed_at);
        if (m_program_working)
            return now - std::max(since, m_working_since) >= hidden_deadline;
        if (now - since >= hidden_deadline)
            return true;
        return m_shown && now - std::max(since, m_shown_since) >= shown_deadline;
    }

    // The view's web process ended (a crash, or ended for a hang): the next one
    // starts with nothing outstanding, and late answers of the old one are ignored.
    void process_ended()
    {
        ++m_process;
        m_waiting = false;
        m_dialog_up = false;
        m_program_working = false;
    }

private:
    Probe m_process = 0;
    bool m_waiting = false;
    Microseconds m_waiting_since = 0; // the oldest unanswered probe
    bool m_shown = false;
    Microseconds m_shown_since = 0;
    bool m_dialog_up = false;
    Microseconds m_resumed_at = 0;
    bool m_program_working = false;
    Microseconds m_working_since = 0;
};

} // namespace quendal::platform
