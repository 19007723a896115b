// What the engine's views share for as long as the process runs: the start order, the network
// process's watch, the sites' zoom levels, and the lists of the views themselves.
#pragma once

#include "platform/gtk_shared/gobject_ptr.h"
#include "platform/rules/network_watch.h"
#include "platform/rules/web_start_order.h"
#include "platform/rules/zoom_levels.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quendal::gtk {

class ViewOwner;

// A view in the start order: told when its held first navigation may go ahead.
class StartClient {
public:
    virtual void release_start() = 0;

protected:
    ~StartClient() = default;
};

// Drives the start order from the views' signals, with its safety timeout.
class StartQueue {
public:
    void join(StartClient& view) { apply(m_order.join(&view)); }
    // True when the view's navigation must wait; the view keeps the decision.
    bool hold(StartClient& view)
    {
        return m_order.navigate(&view) == platform::StartOrder<StartClient*>::Navigation::Hold;
    }
    void through(StartClient& view) { apply(m_order.through(&view)); }
    void refused(StartClient& view) { apply(m_order.refused(&view)); }
    void destroyed(StartClient& view) { apply(m_order.destroyed(&view)); }

private:
    void apply(const platform::StartOrder<StartClient*>::Step& step);
    static void on_timeout(gpointer self);

    // Only a safety net: a page that neither answers nor fails for this long.
    static constexpr guint timeout_ms = 5000;
    platform::StartOrder<StartClient*> m_order;
    Timeout m_timeout;
};

// Each site's zoom level, kept in a file in the program's data folder beside
// the engine's website data; only in memory when this run keeps no data.
// It is read on a thread beside the window's making. A wheel gives many steps
// a second: the file is written once they have stopped for a moment, on a
// thread of its own, one write at a time, so that a slow disk never holds the
// window; what is not yet written is written when the last page goes.
class ZoomStore {
public:
    ZoomStore() = default;
    ZoomStore(const ZoomStore&) = delete;
    ZoomStore& operator=(const ZoomStore&) = delete;
    ~ZoomStore();

    // Begins reading the file in `folder`; an empty folder keeps the levels in memory.
    void open(const std::string& folder);
    double level(std::string_view host);
    void set(const std::string& host, double level);
    // Writes the levels not yet written, and waits for a write under way.
    void flush();

private:
    static void on_quiet(gpointer self);
    void await_read();
    void write_behind();

    // How long the levels stay the same before they are written.
    static constexpr guint quiet_ms = 1000;
    std::string m_file;
    platform::ZoomLevels m_levels;
    bool m_unwritten = false;
    Timeout m_quiet;
    std::thread m_reader; // m_levels are its own until it is joined
    std::thread m_writer;
    // Set by the writer as it ends, so that the window never waits on a write under way.
    std::atomic<bool> m_writing = false;
};

// A view that the network watch tells when it has ended the network process.
class NetworkClient {
public:
    virtual void network_process_ended() = 0;

protected:
    ~NetworkClient() = default;
};

// The engine's network process, looked at from a timer and ended past its
// limit; every view is told, and decides for itself what the end means for it.
class NetworkWatch {
public:
    void join(NetworkClient& view);
    void leave(NetworkClient& view);

private:
    static void on_look(gpointer self);
    void look();
    // Finds the process anew when the one known has ended; false when there is none.
    bool known_and_running();
    void end_process(std::uint64_t resident_bytes);

    std::vector<NetworkClient*> m_views;
    int m_pid = 0;
    unsigned long long m_start = 0; // with the pid, which process it is
    Timeout m_look;
};

// What the engine's views share. It lives as long as the process.
struct EngineShared {
    StartQueue starts;
    NetworkWatch network;
    ZoomStore zoom;
    // The owners of the windows that pages opened, each destroyed with its window.
    std::list<std::unique_ptr<ViewOwner>> popups;
    // The owners of the pages' views, which their hosts own.
    std::vector<ViewOwner*> pages;
};

} // namespace quendal::gtk
