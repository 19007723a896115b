// The application shell: start-up, the event hold, dispatch, the quit rule,
// shutdown and the fatal error.
#pragma once

#include "core/events.h"
#include "platform/platform.h"
#include "ui/start_window.h"
#include "ui/window_description.h"

#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

namespace quendal {

// What the shell needs to know about the program it runs. Tests hand in their
// own windows and handlers; the real program uses program_definition().
struct ProgramDefinition {
    std::span<const ui::WindowDescription> windows;
    // Turns a binding's handler id into code; an empty Handler means "unknown".
    // The record is that of the bound control, or nullptr for the window itself.
    std::function<Handler(HandlerId, const ui::ControlRecord*, platform::Platform&)> resolve;
};

const ProgramDefinition& program_definition();

using ExitHook = void (*)();

// "运行时出错!", two line breaks, "错误信息：", the message, one line break; CR LF throughout.
std::string fatal_error_text(std::string_view message);
// The message for a memory request of `bytes` that failed.
std::string allocation_failure_message(std::size_t bytes);
// The directory part of an executable's path, without a trailing separator.
std::string program_directory_of(std::string_view executable_path);

namespace fatal_message {
inline constexpr std::string_view description_unreadable = "载入窗口模板数据段出错!";
inline constexpr std::string_view start_window_failed = "载入启动窗口失败";
}

inline constexpr int fatal_exit_status = -1;

class Shell final : public EventSink {
public:
    Shell(platform::Platform& platform, const ProgramDefinition& program);
    ~Shell();

    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Start-up, creation of the start window and the event loop. Returns 0.
    // From here on a memory request that fails on this thread ends in the fatal
    // error; on any other thread it throws std::bad_alloc.
    int start();
    // Runs after start() has returned; gives the process's exit code.
    int shutdown();
    [[noreturn]] void fatal_error(std::string_view message);

    void hold_events();
    void release_events();
    int hold_count() const { return m_hold_count; }
    bool loop_entered() const { return m_loop_entered; }
    bool any_window_alive() const;
    void register_exit_hook(ExitHook hook);
    const std::string& program_directory() const { return m_program_directory; }
    ui::StartWindow* window(WindowNumber number) const;

    Answer raise_event(const Event& event) override;
    void window_destroyed(WindowNumber window) override;

    // The shell that fatal errors of memory requests report through, if any.
    static Shell* current();
    // Whether the caller runs on the thread that made the shell, the toolkit's.
    bool on_main_thread() const { return std::this_thread::get_id() == m_main_thread; }

private:
    bool load_description();
    bool create_window(WindowNumber number);
    void release_resources();
    void process_pending_before_quit();

    platform::Platform& m_platform;
    const ProgramDefinition& m_program;
    const std::thread::id m_main_thread = std::this_thread::get_id();

    int m_hold_count = 0;
    bool m_loop_entered = false;
    bool m_handles_memory = false;  // our new-handler installed, the one before kept to restore
    std::new_handler m_previous_new_handler = nullptr;
    std::string m_program_directory;
    std::vector<ExitHook> m_exit_hooks;
    std::map<std::tuple<WindowNumber, ControlNumber, EventIndex>, Handler> m_handlers;
    std::vector<std::unique_ptr<ui::StartWindow>> m_windows;
    int m_quit_code = 0;
};

} // namespace quendal
