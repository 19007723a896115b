// The order in which web views begin loading: the rule alone, over opaque view ids,
// so that it can be checked without an engine or a main loop.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

namespace quendal::platform {

// Each view has a web process of its own, and a later view's process could
// reach the network first. So every view begins loading at once, but a later
// view's first navigation is held until the view before it is through: its
// first request answered (a redirect or a committed page), its load failed,
// its navigation refused, its web process ended, the view destroyed, or the
// safety timeout passed. Then the next view goes and becomes the gate for the
// rest. Its web process starts in the meantime, so the wait costs it little.
//
// The driver answers each Step: it lets the released view's held navigation go
// ahead, and starts the safety timeout again whenever the gate moved.
template <typename Id>
class StartOrder {
public:
    struct Step {
        std::optional<Id> release; // whose held first navigation goes ahead now
        bool gate_moved = false;   // the gate is another view, or there is none

        friend bool operator==(const Step&, const Step&) = default;
    };

    enum class Navigation { Go, Hold };

    // A view that is about to load its first page, in creation order.
    Step join(Id view)
    {
        if (m_gate) {
            m_waiting.push_back({view, false});
            return {};
        }
        m_gate = view;
        return {std::nullopt, true};
    }

    // A navigation of `view` asks to go. Hold: the driver keeps this decision
    // until a Step releases the view. Only a waiting view's first one is held.
    Navigation navigate(Id view)
    {
        const auto it = find(view);
        if (it == m_waiting.end() || it->held)
            return Navigation::Go;
        it->held = true;
        return Navigation::Hold;
    }

    // The view's first request was answered, its load failed, or its web process
    // ended. Only the gate's matter: a waiting view has not asked for anything.
    Step through(Id view) { return is_gate(view) ? pass() : Step{}; }

    // A navigation of the view was refused. A waiting view that holds nothing
    // will not start at all, so it leaves the queue and holds nobody back; one
    // whose first navigation is held still starts when its turn comes.
    Step refused(Id view)
    {
        if (is_gate(view))
            return pass();
        const auto it = find(view);
        if (it != m_waiting.end() && !it->held)
            m_waiting.erase(it);
        return {};
    }

    // The view is gone; whatever it held goes with it.
    Step destroyed(Id view)
    {
        if (is_gate(view))
            return pass();
        if (const auto it = find(view); it != m_waiting.end())
            m_waiting.erase(it);
        return {};
    }

    // The gate took too long: the next view goes anyway.
    Step timed_out() { return m_gate ? pass() : Step{}; }

    const std::optional<Id>& gate() const { return m_gate; }

private:
    struct Waiting {
        Id view;
        bool held; // its first navigation has asked and is being held
    };

    bool is_gate(const Id& view) const { return m_gate && *m_gate == view; }

    typename std::vector<Waiting>::iterator find(const Id& view)
    {
        return std::find_if(m_waiting.begin(), m_waiting.end(), [&](const Waiting& w) { return w.view == view; });
    }

    Step pass()
    {
        m_gate.reset();
        Step step{std::nullopt, true};
        if (m_waiting.empty())
            return step;
        const Waiting next = m_waiting.front();
        m_waiting.erase(m_waiting.begin());
        m_gate = next.view;
        if (next.held)
            step.release = next.view;
        return step;
    }

    std::optional<Id> m_gate;
    std::vector<Waiting> m_waiting; // in creation order
};

} // namespace quendal::platform
