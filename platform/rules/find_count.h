// Which match of a find in page is the current one, and how the find bar shows it.
#pragma once

#include <string>

namespace quendal::platform {

// The engine reports how many matches there are, never which one it went to: the bar keeps count itself,
// the way the engine moves (from the first match, wrapping at either end). Only a new search counts them
// all; a step to the next or previous match says only that there is one.
//
// The engine counts at most the number it is asked for (and one more, to know that there are more; any
// answer above it means "more"): counting a million matches holds the page's process for seconds. Past
// that many the bar shows "1000+", and which match is current only as long as the steps from the first
// one say.
class FindCount {
public:
    enum class Step { NewSearch, Next, Previous };
    static constexpr unsigned most_counted = 1000;

    // What was asked for; the engine's answer follows in found() or nothing_found().
    void asked(Step step) { m_step = step; }
    void found(unsigned matches)
    {
        if (matches == 0) {
            nothing_found();
            return;
        }
        if (m_step == Step::NewSearch || m_matches == 0) {
            m_more = matches > most_counted;
            m_matches = m_more ? most_counted : matches;
            m_current = 1;
        } else if (m_more) {
            // Stepping past the counted ones, or back over the first to the last, lands on a match
            // whose place is not known.
            if (m_step == Step::Next)
                m_current = m_current != 0 && m_current < m_matches ? m_current + 1 : 0;
            else
                m_current = m_current > 1 ? m_current - 1 : 0;
        } else if (m_step == Step::Next) {
            m_current = m_current % m_matches + 1;
        } else {
            m_current = m_current == 1 ? m_matches : m_current - 1;
        }
    }
    void nothing_found()
    {
        m_matches = 0;
        m_current = 0;
        m_more = false;
    }
    // "3/17", "3/1000+", "1000+" when the current one's place is not known, or "无匹配"; empty while
    // there is nothing to look for.
    std::string text(bool searching) const
    {
        if (!searching)
            return {};
        if (m_matches == 0)
            return "无匹配";
        const std::string all = std::to_string(m_matches) + (m_more ? "+" : "");
        return m_current == 0 ? all : std::to_string(m_current) + "/" + all;
    }

private:
    Step m_step = Step::NewSearch;
    unsigned m_matches = 0;
    unsigned m_current = 0; // 0: not known, past the counted matches
    bool m_more = false;
};

} // namespace quendal::platform
