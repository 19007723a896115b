// The application shell: from process start through the event loop to the exit code.
#include "app/shell.h"

#include "app/memory.h"
#include "ui/links_page.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace quendal {
namespace {

// Read by the new-handler on whichever thread a request failed.
std::atomic<Shell*> g_current = nullptr;

void on_memory_exhausted()
{
    Shell* shell = g_current.load(std::memory_order_acquire);
    // The box is the toolkit's and belongs to its thread; elsewhere the request
    // fails as it would with no handler, and that thread's code decides.
    if (!shell || !shell->on_main_thread())
        throw std::bad_alloc();
    // Reporting needs a little memory itself; a second failure on the way cannot report.
    static bool reporting = false;
    if (reporting)
        std::abort();
    struct Reporting {
        Reporting() { reporting = true; }
        ~Reporting() { reporting = false; }
    } during;
    shell->fatal_error(allocation_failure_message(failed_request_size()));
}

} // namespace

const ProgramDefinition& program_definition()
{
    static const ProgramDefinition definition{ui::program_windows(), ui::resolve_handler};
    return definition;
}

std::string fatal_error_text(std::string_view message)
{
    std::string text = "运行时出错!\r\n\r\n错误信息：";
    text += message;
    text += "\r\n";
    return text;
}

std::string allocation_failure_message(std::size_t bytes)
{
    // Built without the heap's help beyond one small string: the heap just failed us.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "分配 %zu 字节内存失败!", bytes);
    return buffer;
}

std::string program_directory_of(std::string_view executable_path)
{
    // '/' never occurs inside a multibyte UTF-8 character, so the last one is the separator.
    const auto slash = executable_path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    if (slash == 0)
        return "/";
    return std::string(executable_path.substr(0, slash));
}

Shell::Shell(platform::Platform& platform, const ProgramDefinition& program) : m_platform(platform), m_program(program)
{
    g_current.store(this, std::memory_order_release);
}

Shell::~Shell()
{
    m_windows.clear();
    if (m_handles_memory)
        std::set_new_handler(m_previous_new_handler);
    Shell* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

Shell* Shell::current() { return g_current.load(std::memory_order_acquire); }

int Shell::start()
{
    if (!m_handles_memory) {
        m_previous_new_handler = std::set_new_handler(on_memory_exhausted);
        m_handles_memory = true;
    }
    m_program_directory = program_directory_of(m_platform.executable_path());
    if (!m_program_directory.empty())
        m_platform.change_directory(m_program_directory);
    if (!load_description())
        fatal_error(fatal_message::description_unreadable);
    if (!create_window(ui::start_window_number))
        fatal_error(fatal_message::start_window_failed);
    m_loop_entered = true;
    if (any_window_alive())
        m_quit_code = m_platform.run_loop();
    return 0;
}

bool Shell::load_description()
{
    if (m_program.windows.empty())
        return false;
    m_handlers.clear();
    for (const ui::WindowDescription& window : m_program.windows) {
        for (const EventBinding& binding : window.bindings) {
            // The window raises events under its own number, which the control table does not list.
            const ui::ControlRecord* record = ui::find_control(window, binding.control);
            if (!record && binding.control != window.window.self)
                return false;
            Handler handler = m_program.resolve ? m_program.resolve(binding.handler, record, m_platform) : Handler{};
            if (!handler)
                return false;
            m_handlers.emplace(std::tuple{window.window.number, binding.control, binding.index}, std::move(handler));
        }
    }
    return true;
}

void Shell::process_pending_before_quit()
{
    // The platform stops short of a posted quit, which stays for the loop to find.
    m_platform.process_pending();
}

bool Shell::create_window(WindowNumber number)
{
    const ui::WindowDescription* description = ui::find_window(m_program.windows, number);
    if (!description)
        return false;
    process_pending_before_quit();
    hold_events();
    auto window = ui::StartWindow::build(m_platform, *description, *this);
    if (!window)
        return false; // the hold stays: the fatal error follows and nothing may be delivered
    process_pending_before_quit();
    release_events();
    auto& kept = m_windows.emplace_back(std::move(window));
    kept->show();
    return true;
}

void Shell::hold_events() { ++m_hold_count; }

void Shell::release_events()
{
    if (m_hold_count > 0)
        --m_hold_count;
}

bool Shell::any_window_alive() const
{
    return std::ranges::any_of(m_windows, [](const auto& window) { return window->alive(); });
}

ui::StartWindow* Shell::window(WindowNumber number) const
{
    for (const auto& window : m_windows)
        if (window->description().window.number == number)
            return window.get();
    return nullptr;
}

void Shell::register_exit_hook(ExitHook hook)
{
    if (std::ranges::find(m_exit_hooks, hook) == m_exit_hooks.end())
        m_exit_hooks.push_back(hook);
}

Answer Shell::raise_event(const Event& event)
{
    if (m_hold_count > 0)
        return {};
    auto it = m_handlers.find({event.window, event.control, event.index});
    if (it == m_handlers.end())
        return {};
    // The table never changes while the program runs, so the handler stays put
    // even when a nested dispatch runs it again before this call returns.
    Answer answer;
    answer.value = it->second(event.arguments);
    answer.handler_ran = true;
    return answer;
}

void Shell::window_destroyed(WindowNumber)
{
    if (m_loop_entered && !any_window_alive())
        m_platform.post_quit(0);
}

void Shell::release_resources()
{
    m_windows.clear();
    m_handlers.clear();
}

int Shell::shutdown()
{
    hold_events();
    // Hooks may register others; each runs once, in order.
    for (std::size_t i = 0; i < m_exit_hooks.size(); ++i)
        m_exit_hooks[i]();
    m_exit_hooks.clear();
    release_resources();
    return m_quit_code;
}

void Shell::fatal_error(std::string_view message)
{
    hold_events();
    m_platform.show_error_box("错误", fatal_error_text(message));
    m_exit_hooks.clear();
    release_resources();
    m_platform.exit_process(fatal_exit_status);
    std::abort(); // a platform whose exit returned must not let the program go on
}

} // namespace quendal
