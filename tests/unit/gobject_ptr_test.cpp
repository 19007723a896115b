// The owners of GLib references, signal handlers and timeouts, on plain GObjects: no display.
#include "platform/gtk_shared/gobject_ptr.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// A plain object and a floating one, each counting its finalizations and
// carrying one signal without arguments.
int finalized = 0;

struct Probe {
    GObject parent;
};
struct ProbeClass {
    GObjectClass parent;
};
struct FloatingProbe {
    GInitiallyUnowned parent;
};
struct FloatingProbeClass {
    GInitiallyUnownedClass parent;
};

G_DEFINE_TYPE(Probe, probe, G_TYPE_OBJECT)
G_DEFINE_TYPE(FloatingProbe, floating_probe, G_TYPE_INITIALLY_UNOWNED)

void probe_finalize(GObject* object)
{
    ++finalized;
    G_OBJECT_CLASS(probe_parent_class)->finalize(object);
}
void probe_class_init(ProbeClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = probe_finalize;
    g_signal_new("poked", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr, nullptr, nullptr, G_TYPE_NONE, 0);
}
void probe_init(Probe*) {}

void floating_probe_finalize(GObject* object)
{
    ++finalized;
    G_OBJECT_CLASS(floating_probe_parent_class)->finalize(object);
}
void floating_probe_class_init(FloatingProbeClass* klass) { G_OBJECT_CLASS(klass)->finalize = floating_probe_finalize; }
void floating_probe_init(FloatingProbe*) {}

Probe* new_probe() { return static_cast<Probe*>(g_object_new(probe_get_type(), nullptr)); }
guint refs(gpointer object) { return G_OBJECT(object)->ref_count; }

} // namespace

namespace quendal::gtk {
namespace {

class GLibOwners : public testing::Test {
protected:
    void SetUp() override
    {
        // A critical from GLib (a handler disconnected twice, an unref too many
        // on a live object) ends the test run instead of scrolling by.
        g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
        finalized = 0;
    }
};

TEST_F(GLibOwners, EachWayInHoldsExactlyOneReferenceOfItsOwn)
{
    {
        auto owned = GObjectPtr<Probe>::adopt(new_probe());
        EXPECT_EQ(refs(owned.get()), 1u) << "adopt takes over the caller's reference";
    }
    EXPECT_EQ(finalized, 1);

    {
        auto* floating = static_cast<FloatingProbe*>(g_object_new(floating_probe_get_type(), nullptr));
        ASSERT_TRUE(g_object_is_floating(floating));
        auto sunk = GObjectPtr<FloatingProbe>::sink(floating);
        EXPECT_FALSE(g_object_is_floating(floating));
        EXPECT_EQ(refs(floating), 1u) << "sink turns the floating reference into ours";
    }
    EXPECT_EQ(finalized, 2);

    Probe* someone_elses = new_probe();
    {
        auto shared = GObjectPtr<Probe>::share(someone_elses);
        EXPECT_EQ(refs(someone_elses), 2u);
        auto sunk = GObjectPtr<Probe>::sink(someone_elses);
        EXPECT_EQ(refs(someone_elses), 3u) << "sinking an object that is not floating takes a reference";
    }
    EXPECT_EQ(refs(someone_elses), 1u);
    EXPECT_EQ(finalized, 2) << "the other owner's reference stays";
    g_object_unref(someone_elses);
    EXPECT_EQ(finalized, 3);
}

TEST_F(GLibOwners, MovesHandTheReferenceOnAndResetDropsIt)
{
    auto first = GObjectPtr<Probe>::adopt(new_probe());
    Probe* object = first.get();
    GObjectPtr<Probe> second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), object);
    EXPECT_EQ(refs(object), 1u);

    // Assigning over a pointer that holds an object releases that object.
    auto third = GObjectPtr<Probe>::adopt(new_probe());
    third = std::move(second);
    EXPECT_EQ(finalized, 1);
    EXPECT_EQ(third.get(), object);
    EXPECT_FALSE(second);

    third.reset();
    EXPECT_FALSE(third);
    EXPECT_EQ(finalized, 2);
    third.reset(); // an empty pointer has nothing to drop
    first.reset();
    EXPECT_EQ(finalized, 2);
}

TEST_F(GLibOwners, ResetClearsThePointerBeforeTheObjectGoes)
{
    static GObjectPtr<Probe>* watched = nullptr;
    static Probe* seen_during_finalize = nullptr;
    auto owner = GObjectPtr<Probe>::adopt(new_probe());
    watched = &owner;
    seen_during_finalize = owner.get();
    g_object_weak_ref(G_OBJECT(owner.get()), [](gpointer, GObject*) { seen_during_finalize = watched->get(); },
                      nullptr);
    owner.reset();
    EXPECT_EQ(seen_during_finalize, nullptr);
}

void count_poke(gpointer, gpointer count) { ++*static_cast<int*>(count); }

TEST_F(GLibOwners, AConnectionDisconnectsWhenItGoesAndMovesWithItsOwner)
{
    auto object = GObjectPtr<Probe>::adopt(new_probe());
    int pokes = 0;
    {
        auto connection = SignalConnection::connect(object.get(), "poked", G_CALLBACK(count_poke), &pokes);
        g_signal_emit_by_name(object.get(), "poked");
        EXPECT_EQ(pokes, 1);
    }
    g_signal_emit_by_name(object.get(), "poked");
    EXPECT_EQ(pokes, 1) << "the handler ran after its connection was gone";

    SignalConnection moved;
    {
        auto original = SignalConnection::connect(object.get(), "poked", G_CALLBACK(count_poke), &pokes);
        moved = std::move(original);
        EXPECT_FALSE(original.connected());
    }
    g_signal_emit_by_name(object.get(), "poked");
    EXPECT_EQ(pokes, 2) << "the moved-from connection took the handler with it";

    // Assigning another connection over it disconnects the first handler.
    int other_pokes = 0;
    moved = SignalConnection::connect(object.get(), "poked", G_CALLBACK(count_poke), &other_pokes);
    g_signal_emit_by_name(object.get(), "poked");
    EXPECT_EQ(pokes, 2);
    EXPECT_EQ(other_pokes, 1);
    moved.disconnect();
    moved.disconnect();
    g_signal_emit_by_name(object.get(), "poked");
    EXPECT_EQ(other_pokes, 1);
}

TEST_F(GLibOwners, AConnectionOutlivesItsObjectHarmlessly)
{
    int pokes = 0;
    for (bool finalize : {true, false}) {
        SCOPED_TRACE(finalize ? "object finalized" : "object disposed, still referenced");
        auto object = GObjectPtr<Probe>::adopt(new_probe());
        auto connection = SignalConnection::connect(object.get(), "poked", G_CALLBACK(count_poke), &pokes);
        // Moved while the object lives: the weak pointer must follow the move.
        SignalConnection kept(std::move(connection));
        EXPECT_TRUE(kept.connected());
        if (finalize)
            object.reset();
        else
            g_object_run_dispose(G_OBJECT(object.get())); // what destroying a widget does
        EXPECT_FALSE(kept.connected());
        kept.disconnect(); // must not reach the instance: fatal criticals, or a use after free
    }
    EXPECT_EQ(finalized, 2);
}

// A handler may drop its own connection (a controller destroyed by its window's
// signal); it still runs once, and never again.
TEST_F(GLibOwners, AHandlerMayDropItsOwnConnection)
{
    struct Self {
        SignalConnection connection;
        int runs = 0;
    } self;
    auto object = GObjectPtr<Probe>::adopt(new_probe());
    self.connection = SignalConnection::connect(
        object.get(), "poked", G_CALLBACK(+[](gpointer, Self* s) {
            ++s->runs;
            s->connection = {};
        }),
        &self);
    g_signal_emit_by_name(object.get(), "poked");
    g_signal_emit_by_name(object.get(), "poked");
    EXPECT_EQ(self.runs, 1);
    EXPECT_FALSE(self.connection.connected());
}

// Runs the default main context until `done` or a second has passed.
template <typename F> bool iterate_until(F done)
{
    const gint64 deadline = g_get_monotonic_time() + G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    return done();
}

// Long enough for any of these short timeouts to have fired more than once.
void iterate_for(int milliseconds)
{
    const gint64 deadline = g_get_monotonic_time() + milliseconds * G_GINT64_CONSTANT(1000);
    while (g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, FALSE);
}

void count_fire(gpointer count) { ++*static_cast<int*>(count); }

TEST_F(GLibOwners, ATimeoutFiresOnceUnlessItsOwnerWentFirst)
{
    int fired = 0;
    auto timeout = Timeout::start(10, count_fire, &fired);
    EXPECT_TRUE(timeout.pending());
    ASSERT_TRUE(iterate_until([&] { return fired > 0; }));
    EXPECT_FALSE(timeout.pending());
    int cancelled = 0;
    {
        auto gone = Timeout::start(10, count_fire, &cancelled);
        // Moved, then the moved-from one goes: only the new owner may cancel it.
        Timeout taken;
        {
            Timeout original = std::move(gone);
            taken = std::move(original);
        }
        EXPECT_TRUE(taken.pending());
        Timeout replaced = std::move(taken);
        replaced = Timeout{}; // assigning over it cancels
        EXPECT_FALSE(replaced.pending());
    }
    iterate_for(100);
    EXPECT_EQ(fired, 1) << "a one-shot timeout fired again";
    EXPECT_EQ(cancelled, 0) << "a cancelled timeout fired";
}

struct Rearming {
    Timeout timeout;
    int runs = 0;
};

void rearm(gpointer data)
{
    auto* self = static_cast<Rearming*>(data);
    ++self->runs;
    self->timeout = self->runs < 3 ? Timeout::start(5, rearm, self) : Timeout{};
}

TEST_F(GLibOwners, ATimeoutsCallbackMayReplaceItsOwnTimeout)
{
    Rearming self;
    self.timeout = Timeout::start(5, rearm, &self);
    EXPECT_TRUE(iterate_until([&] { return self.runs == 3; }));
    iterate_for(100);
    EXPECT_EQ(self.runs, 3);
    EXPECT_FALSE(self.timeout.pending());
}

} // namespace
} // namespace quendal::gtk
