// Finding and opening the web-engine module, and the sandbox's trial run.
#pragma once

#include "platform/gtk_shared/web_module.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quendal::gtk {

// The module's entry point, or why there is none: one line per problem met.
struct WebModule {
    WebModuleEntry entry = nullptr;
    std::vector<std::string> problems;
};

// Looks for the module in `folders` (relative to `directory`), in that order,
// and opens the first that loads. Only loads code: nothing of the engine starts.
WebModule open_web_module(const std::string& directory, std::span<const char* const> folders);

// Why the web-process sandbox cannot run, or nothing when a trial run of its
// tools worked: bwrap with every namespace unshared, as the engine will run it,
// and xdg-dbus-proxy present beside it.
std::optional<std::string> sandbox_unavailable(const char* bwrap, const char* dbus_proxy);

// The engine, loaded once per process; nullptr when its module cannot be used.
// Why not, and why the sandbox is off, go to standard error.
WebEngine* load_web_engine();

} // namespace quendal::gtk
