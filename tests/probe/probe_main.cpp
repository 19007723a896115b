// The program with handlers bound to its web views' events, for end-to-end tests
// of the event path. It is the same shell, window and backend as the program;
// only the bindings differ. Every event that reaches a handler is printed as
//   event <control> <index> <arguments...>
// and the two question handlers answer yes to a view's first navigation and to
// nothing after, so that a test can see a refusal hold the engine back.
#include "app/shell.h"
#include "platform/gtk/gtk_platform.h"
#include "ui/html_view.h"
#include "ui/links_page.h"

#include <cstdio>
#include <map>

namespace {

using namespace quendal;

const ui::WindowDescription& real_window() { return ui::program_windows().front(); }

enum ProbeHandler : std::uint16_t {
    // Far above the program's own handler ids.
    FirstNavigationOnly = 1000,
    RefuseNewWindow,
    // PrintEvent + n prints an event of index n.
    PrintEvent = FirstNavigationOnly + 100,
};

constexpr HandlerId print_event(EventIndex index) { return HandlerId(PrintEvent + index); }

constexpr ControlNumber view_1 = ui::controls::html_view_1;
constexpr ControlNumber view_2 = ui::controls::html_view_2;

constexpr EventBinding probe_bindings[] = {
    {view_1, ui::html_view_event::about_to_navigate, HandlerId{FirstNavigationOnly}},
    {view_1, ui::html_view_event::loading_progress, print_event(ui::html_view_event::loading_progress)},
    {view_1, ui::html_view_event::document_ready, print_event(ui::html_view_event::document_ready)},
    {view_1, ui::html_view_event::about_to_open_window, HandlerId{RefuseNewWindow}},
    {view_2, ui::html_view_event::loading_progress, print_event(ui::html_view_event::loading_progress)},
    {view_2, ui::html_view_event::document_ready, print_event(ui::html_view_event::document_ready)},
    {view_2, ui::html_view_event::title_changed, print_event(ui::html_view_event::title_changed)},
    {view_2, ui::html_view_event::command_state_changed, print_event(ui::html_view_event::command_state_changed)},
};

void print(ControlNumber control, EventIndex index, std::span<const std::int32_t> arguments)
{
    std::printf("event 0x%08X %d", control, index);
    for (std::int32_t argument : arguments)
        std::printf(" %d", argument);
    std::printf("\n");
    std::fflush(stdout);
}

Handler resolve(HandlerId id, const ui::ControlRecord* record, platform::Platform& platform)
{
    const ControlNumber control = record ? record->number : real_window().window.self;
    const auto raw = static_cast<std::uint16_t>(id);
    if (raw >= PrintEvent && raw < PrintEvent + 100) {
        const EventIndex index = raw - PrintEvent;
        return [control, index](std::span<const std::int32_t> arguments) -> std::optional<std::int32_t> {
            print(control, index, arguments);
            return std::nullopt;
        };
    }
    switch (raw) {
    case FirstNavigationOnly:
        return [control, calls = 0](std::span<const std::int32_t> arguments) mutable -> std::optional<std::int32_t> {
            print(control, ui::html_view_event::about_to_navigate, arguments);
            return ++calls == 1 ? std::optional<std::int32_t>{} : std::optional<std::int32_t>{0};
        };
    case RefuseNewWindow:
        return [control](std::span<const std::int32_t> arguments) -> std::optional<std::int32_t> {
            print(control, ui::html_view_event::about_to_open_window, arguments);
            return 0;
        };
    default:
        return ui::resolve_handler(id, record, platform);
    }
}

} // namespace

int main()
{
    const ui::WindowDescription& real = real_window();
    static const ui::WindowDescription windows[] = {{real.window, real.page_list, real.controls, probe_bindings}};
    static const ProgramDefinition program{windows, resolve};
    auto platform = gtk::make_platform();
    if (!platform)
        return 255;
    Shell shell(*platform, program);
    shell.start();
    const int code = shell.shutdown();
    platform->exit_process(code);
}
