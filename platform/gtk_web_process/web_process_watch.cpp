// Loaded by the engine into each of its web processes: ends the process when
// a page has made it larger than the program's limit.
//
// A watch thread of its own, not a timer on the page's thread, so that a
// script that allocates in a loop without ever yielding is stopped as well;
// and one cheap look a second at the process's resident size, so that an idle
// page costs nothing. The view sees the end as a crash of its web process;
// past three quarters of the limit the process's pages tell their views first,
// so that a page ended for its memory is not loaded again and again.
#include "platform/rules/engine_facts.h"

#include <webkit2/webkit-web-extension.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

unsigned long long resident_bytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long long size = 0;
    unsigned long long resident = 0;
    const int read = std::fscanf(statm, "%llu %llu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) : 0;
}

// The views' pages of this process, on the main thread only.
std::vector<WebKitWebPage*> g_pages;
std::atomic<bool> g_told{false};

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer)
{
    g_pages.push_back(page);
    g_object_weak_ref(G_OBJECT(page), [](gpointer, GObject* gone) {
        std::erase(g_pages, reinterpret_cast<WebKitWebPage*>(gone));
    }, nullptr);
}

// Runs on the main thread, when the page's scripts let it.
gboolean tell_views(gpointer)
{
    for (WebKitWebPage* page : g_pages)
        webkit_web_page_send_message_to_view(
            page, webkit_user_message_new(quendal::platform::engine::near_memory_limit_message, nullptr), nullptr,
            nullptr, nullptr);
    g_told = true;
    return G_SOURCE_REMOVE;
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* user_data)
{
    if (!user_data || !g_variant_is_of_type(const_cast<GVariant*>(user_data), G_VARIANT_TYPE_UINT32))
        return;
    const unsigned long long limit =
        static_cast<unsigned long long>(g_variant_get_uint32(const_cast<GVariant*>(user_data))) * 1024 * 1024;
    if (limit == 0)
        return;
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
    std::thread([limit] {
        bool asked = false;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const unsigned long long resident = resident_bytes();
            if (resident > limit / 4 * 3 && !asked) {
                asked = true;
                g_idle_add(tell_views, nullptr);
            }
            if (resident > limit) {
                // A moment for the word to go out, if the page's thread is free to send it.
                for (int i = 0; i < 20 && !g_told; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                _exit(137);
            }
        }
    }).detach();
}
