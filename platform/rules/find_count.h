// Which match of a find in page is the current one, and how the find bar shows it.
#pragma once

#include <string>

namespace quendal::platform {

// The engine reports how many matches there are, never which one it went to: the bar keeps count itself,
// the way the engine moves (from the first match, wrapping at either end). Only a new search counts them
// all; a step to the next or previous match says only that there is one.
class FindCount {
public:
    enum class Step { NewSearch, Next, Previous };

    // What was asked for; the engine's answer follows in found() or nothing_found().
    void asked(Step step) { m_step = step; }
    void found(unsigned matches)
    {
        if (matches == 0) {
            nothing_found();
            return;
        }
        if (m_step == Step::NewSearch || m_matches == 0) {
            m_matches = matches;
            m_current = 1;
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
    }
    // "3/17", or "无匹配"; empty while there is nothing to look for.
    std::string text(bool searching) const
    {
        if (!searching)
            return {};
        if (m_matches == 0)
            return "无匹配";
        return std::to_string(m_current) + "/" + std::to_string(m_matches);
    }

private:
    Step m_step = Step::NewSearch;
    unsigned m_matches = 0;
    unsigned m_current = 0;
};

} // namespace quendal::platform
