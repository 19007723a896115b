// A move-only owner of one GObject reference.
#pragma once

#include <glib-object.h>

#include <utility>

namespace quendal::gtk {

// Holds exactly one strong reference. adopt() takes over a reference the caller
// already owns (a `new` result that is not floating, a `_ref` return); sink() is
// for freshly made widgets, whose floating reference it converts into ours.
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
// object of ours after that object is gone.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, gulong id) : m_instance(instance), m_id(id)
    {
        g_object_add_weak_pointer(G_OBJECT(m_instance), &m_instance);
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

} // namespace quendal::gtk
