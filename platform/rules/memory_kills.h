// Pages whose web process was ended for its memory: loaded again once, not in a loop.
#pragma once

namespace quendal::platform {

// A page may have grown by accident once; a page that takes its reloaded
// process past the limit again will do so every time, and each try costs the
// machine gigabytes. Until the user acts on the view, one reload only.
class MemoryKills {
public:
    // The view's process ended after it said it was near its memory limit:
    // whether the page is loaded again.
    bool reload_after_kill() { return ++m_kills <= reloads; }
    void user_acted() { m_kills = 0; }

private:
    static constexpr int reloads = 1;
    int m_kills = 0;
};

} // namespace quendal::platform
