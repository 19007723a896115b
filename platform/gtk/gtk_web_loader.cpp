// The web-engine module's loader: where the module stands, opening it, and whether
// the engine may ask for its sandbox. What goes wrong is said on standard error.
#include "platform/gtk/gtk_web_loader.h"

#include "platform/gtk/gtk_internal.h"
#include "platform/rules/engine_facts.h"

#include <gmodule.h>

#include <future>

namespace quendal::gtk {
namespace {

// Where the module may stand, relative to the executable: beside it in the build
// tree, in the program's private library folder once installed.
constexpr const char* module_folders[] = {".", QUENDAL_WEB_MODULE_RELATIVE_DIR};

constexpr const char* bwrap_path = platform::engine::sandbox_tool;
constexpr const char* dbus_proxy_path = platform::engine::sandbox_bus_proxy;

// The first line of a tool's complaint, for a one-line report.
std::string first_line(const char* text)
{
    std::string line = text ? text : "";
    line = line.substr(0, line.find('\n'));
    return line;
}

void report(const std::string& problem) { g_printerr("quendal: %s\n", problem.c_str()); }

// Loading the engine's libraries takes longer than setting the toolkit up, and
// the sandbox's trial run is a process start of its own, so both start first,
// on threads of their own, and the first view waits for them.
struct EngineLoading {
    std::future<WebModule> module;
    std::future<std::optional<std::string>> sandbox;
};

EngineLoading& engine_loading()
{
    static EngineLoading loading;
    return loading;
}

WebModule open_beside_executable()
{
    const std::string directory = executable_directory();
    if (directory.empty())
        return {nullptr, {"the web engine module was not looked for: the program's own folder is unknown"}};
    return open_web_module(directory, module_folders);
}

std::optional<std::string> trial_sandbox() { return sandbox_unavailable(bwrap_path, dbus_proxy_path); }

template <typename T, typename F> T result_of(std::future<T>& pending, F now)
{
    return pending.valid() ? pending.get() : now();
}

} // namespace

WebModule open_web_module(const std::string& directory, std::span<const char* const> folders)
{
    WebModule result;
    std::string looked_in;
    for (const char* folder : folders) {
        g_autofree char* joined = g_build_filename(directory.c_str(), folder, nullptr);
        g_autofree char* where = g_canonicalize_filename(joined, nullptr);
        looked_in += (looked_in.empty() ? "" : ", ") + std::string(where);
        g_autofree char* path = g_build_filename(where, web_module_file, nullptr);
        if (!g_file_test(path, G_FILE_TEST_EXISTS))
            continue;
        GModule* module = g_module_open(path, G_MODULE_BIND_LOCAL);
        if (!module) {
            result.problems.push_back(std::string("the web engine module did not load: ") + g_module_error());
            continue;
        }
        gpointer symbol = nullptr;
        if (!g_module_symbol(module, web_module_entry, &symbol) || !symbol) {
            result.problems.push_back(std::string("the web engine module ") + path + " has no entry point " +
                                      web_module_entry + ": " + g_module_error());
            g_module_close(module);
            continue;
        }
        // Kept resident: engine objects live until the process ends.
        g_module_make_resident(module);
        result.entry = reinterpret_cast<WebModuleEntry>(symbol);
        result.problems.clear();
        return result;
    }
    if (result.problems.empty())
        result.problems.push_back(std::string("the web engine module ") + web_module_file + " was not found in " +
                                  looked_in);
    return result;
}

std::optional<std::string> sandbox_unavailable(const char* bwrap, const char* dbus_proxy)
{
    for (const char* tool : {bwrap, dbus_proxy})
        if (!g_file_test(tool, G_FILE_TEST_IS_EXECUTABLE))
            return std::string(tool) + " is missing";
    const char* argv[] = {bwrap, "--ro-bind", "/", "/", "--unshare-all", "--die-with-parent", "/bin/true", nullptr};
    g_autofree char* errors = nullptr;
    g_autoptr(GError) error = nullptr;
    int status = -1;
    if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                      nullptr, &errors, &status, &error))
        return std::string("a trial run of ") + bwrap + " did not start: " + error->message;
    if (!g_spawn_check_wait_status(status, &error)) {
        std::string why = std::string("a trial run of ") + bwrap + " failed: " + error->message;
        if (const std::string said = first_line(errors); !said.empty())
            why += ": " + said;
        return why;
    }
    return std::nullopt;
}

void start_loading_web_engine()
{
    // The engine stops the clock of a muted video that it takes for out of sight, while the video still
    // says it plays; a parked view hides its videos so as not to draw them, and they must play on. The
    // engine only asks whether the variable is there, and its web processes inherit it. Set here, before
    // the first thread of the program starts, as the environment is not safe to change beside readers.
    g_setenv(platform::engine::hidden_playback_variable, platform::engine::hidden_playback_value, FALSE);
    auto& loading = engine_loading();
    if (!loading.module.valid())
        loading.module = std::async(std::launch::async, open_beside_executable);
    if (!loading.sandbox.valid())
        loading.sandbox = std::async(std::launch::async, trial_sandbox);
}

WebEngine* load_web_engine()
{
    static bool tried = false;
    static WebEngine* engine = nullptr;
    if (tried)
        return engine;
    tried = true;
    auto& loading = engine_loading();
    const WebModule module = result_of(loading.module, open_beside_executable);
    const std::optional<std::string> no_sandbox = result_of(loading.sandbox, trial_sandbox);
    if (!module.entry) {
        for (const std::string& problem : module.problems)
            report(problem);
        return nullptr;
    }
    if (no_sandbox)
        report("the web-process sandbox is off: " + *no_sandbox);
    engine = module.entry(WebEngineSetup{!no_sandbox});
    if (!engine)
        report("the web engine module made no engine");
    return engine;
}

} // namespace quendal::gtk
