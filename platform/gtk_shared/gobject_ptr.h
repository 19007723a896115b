// Owners for what GLib hands out by hand: object references, signal handlers, timeouts.
#pragma once

#include <glib-object.h>

#include <utility>

namespace quendal::gtk {

// Holds exactly one strong reference. adopt() takes over a reference the caller
// already owns (a `new` result that is not floating, a `_ref` return); sink() is
// for freshly made widgets, whose floating reference it converts into ours;
// share() takes a reference of its own to an object that someone else owns.
template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    static GObjectPtr sink(T* object)
    {
        if (object)
            g_object_ref_sink(object);
        return GObjectPtr(object);
    }
    static GObjectPtr share(T* object)
    {
        if (object)
            g_object_ref(object);
        return GObjectPtr(object);
    }

    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    ~GObjectPtr() { reset(); }

    // Drops the reference; the pointer is cleared first, so that whatever the
    // object's finalization sets off never sees a pointer to a dying object here.
    void reset()
    {
        if (auto* object = std::exchange(m_object, nullptr))
            g_object_unref(object);
    }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    explicit GObjectPtr(T* object) : m_object(object) {}
    T* m_object = nullptr;
};

// Disconnects one signal handler when it goes, so that no callback reaches an
// object of ours after that object is gone. An instance that is destroyed first
// takes its handlers with it; the connection then only forgets it.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, gulong id) : m_instance(instance), m_id(id)
    {
        if (m_instance)
            g_object_add_weak_pointer(G_OBJECT(m_instance), &m_instance);
    }
    static SignalConnection connect(gpointer instance, const char* signal, GCallback callback, gpointer data)
    {
        return {instance, g_signal_connect(instance, signal, callback, data)};
    }

    SignalConnection(SignalConnection&& other) noexcept { take(other); }
    SignalConnection& operator=(SignalConnection&& other) noexcept
    {
        if (this != &other) {
            disconnect();
            take(other);
        }
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    ~SignalConnection() { disconnect(); }

    void disconnect()
    {
        if (m_instance) {
            if (m_id)
                g_signal_handler_disconnect(m_instance, m_id);
            g_object_remove_weak_pointer(G_OBJECT(m_instance), &m_instance);
            m_instance = nullptr;
        }
        m_id = 0;
    }

    // Whether the handler is still connected to a living instance.
    bool connected() const { return m_instance && m_id; }

private:
    // The weak pointer watches the address of m_instance, so it moves with it.
    void take(SignalConnection& other)
    {
        m_id = std::exchange(other.m_id, 0);
        if (other.m_instance) {
            m_instance = other.m_instance;
            g_object_remove_weak_pointer(G_OBJECT(other.m_instance), &other.m_instance);
            other.m_instance = nullptr;
            g_object_add_weak_pointer(G_OBJECT(m_instance), &m_instance);
        }
    }

    gpointer m_instance = nullptr;
    gulong m_id = 0;
};

// A one-shot timeout on the default main context that is cancelled when its
// owner goes. The callback runs at most once; it may destroy or replace the
// Timeout that called it.
class Timeout {
public:
    using Callback = void (*)(gpointer data);

    Timeout() = default;
    static Timeout start(guint milliseconds, Callback callback, gpointer data)
    {
        Timeout timeout;
        timeout.m_source = g_timeout_source_new(milliseconds);
        g_source_set_callback(timeout.m_source, fire, new State{callback, data},
                              [](gpointer state) { delete static_cast<State*>(state); });
        g_source_attach(timeout.m_source, nullptr);
        return timeout;
    }

    Timeout(Timeout&& other) noexcept : m_source(std::exchange(other.m_source, nullptr)) {}
    Timeout& operator=(Timeout&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_source = std::exchange(other.m_source, nullptr);
        }
        return *this;
    }
    Timeout(const Timeout&) = delete;
    Timeout& operator=(const Timeout&) = delete;
    ~Timeout() { cancel(); }

    void cancel()
    {
        if (auto* source = std::exchange(m_source, nullptr)) {
            g_source_destroy(source); // harmless when it has fired already
            g_source_unref(source);
        }
    }

    // Started, and neither fired nor cancelled yet.
    bool pending() const { return m_source && !g_source_is_destroyed(m_source); }

private:
    struct State {
        Callback callback;
        gpointer data;
    };
    static gboolean fire(gpointer state)
    {
        auto* s = static_cast<State*>(state);
        s->callback(s->data);
        return G_SOURCE_REMOVE;
    }

    GSource* m_source = nullptr;
};

} // namespace quendal::gtk
