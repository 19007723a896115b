// Loaded by the engine into each of its web processes: ends the process when
// a page has made it larger than the program's limit.
//
// A watch thread of its own, not a timer on the page's thread, so that a
// script that allocates in a loop without ever yielding is stopped as well;
// and one cheap look a second at the process's resident size, so that an idle
// page costs nothing. The view sees the end as a crash of its web process.
#include <webkit2/webkit-web-extension.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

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

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                               const GVariant* user_data)
{
    if (!user_data || !g_variant_is_of_type(const_cast<GVariant*>(user_data), G_VARIANT_TYPE_UINT32))
        return;
    const unsigned long long limit =
        static_cast<unsigned long long>(g_variant_get_uint32(const_cast<GVariant*>(user_data))) * 1024 * 1024;
    if (limit == 0)
        return;
    std::thread([limit] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (resident_bytes() > limit)
                _exit(137);
        }
    }).detach();
}
