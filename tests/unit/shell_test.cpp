// The shell: start-up, the event hold, dispatch, question answers, the quit rule,
// exit hooks and the fatal error.
#include "app/shell.h"

#include "fake_platform.h"
#include "test_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace quendal {
namespace {

using testing::FakePlatform;
using testing::ProcessExit;
using testing::TestProgram;
using testing::WidgetKind;
using testing::test_handler;
namespace mini = testing::mini;

// The fatal error's text for "载入启动窗口失败", spelled in bytes so that a
// look-alike character (a full-width '!', an ASCII ':') cannot pass.
constexpr std::string_view start_window_error_text =
    "\xe8\xbf\x90\xe8\xa1\x8c\xe6\x97\xb6\xe5\x87\xba\xe9\x94\x99!\r\n\r\n"
    "\xe9\x94\x99\xe8\xaf\xaf\xe4\xbf\xa1\xe6\x81\xaf\xef\xbc\x9a"
    "\xe8\xbd\xbd\xe5\x85\xa5\xe5\x90\xaf\xe5\x8a\xa8\xe7\xaa\x97\xe5\x8f\xa3\xe5\xa4\xb1\xe8\xb4\xa5\r\n";
constexpr std::string_view error_title = "\xe9\x94\x99\xe8\xaf\xaf"; // 错误
// Written as plain characters, so it relies on the source being read as UTF-8. The line ends are
// CR LF, the exclamation marks are ASCII and the colon is full-width.
constexpr std::string_view description_error_text = "运行时出错!\r\n\r\n错误信息：载入窗口模板数据段出错!\r\n";

// Runs start() and reports the exit status if the shell ended the process.
std::optional<int> start_until_exit(Shell& shell)
{
    try {
        // The fake platform throws ProcessExit where a real one would end the process, which is
        // what lets a test go on and look at the exit status.
        shell.start();
    } catch (const ProcessExit& exit) {
        return exit.status;
    }
    // Empty means that start() returned by itself; the value it returned is dropped, so tests that
    // care about it call start() directly.
    return std::nullopt;
}

// --- start-up ---

TEST(ShellStartUp, DirectoryFirstThenWidgets)
{
    FakePlatform fake;
    Shell shell(fake, program_definition());
    EXPECT_EQ(shell.start(), 0);
    ASSERT_FALSE(fake.calls.empty());
    // first_call gives the position of the first recorded call beginning with this text, so
    // "create_" stands for the creation of any widget. The directory has to be in place before the
    // first of them.
    EXPECT_LT(fake.first_call("change_directory /opt/q/bin"), fake.first_call("create_"));
    // Comparing the whole list also checks that the directory was changed just once.
    EXPECT_EQ(fake.directories, (std::vector<std::string>{"/opt/q/bin"}));
    EXPECT_EQ(shell.program_directory(), "/opt/q/bin");
    EXPECT_TRUE(shell.loop_entered());
    EXPECT_EQ(fake.run_loop_calls, 1);
    EXPECT_LT(fake.first_call("show_window"), fake.first_call("run_loop"));
    // Start-up holds events while it builds; a count left above zero here would keep the program
    // deaf for good.
    EXPECT_EQ(shell.hold_count(), 0);
}

struct DirectoryCase {
    std::string executable;
    std::string directory;
};

// Runs each path twice, once through the plain function and once through a whole start, so that
// the shell is known to use what the function gives.
class ProgramDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(ProgramDirectory, OfExecutablePath)
{
    EXPECT_EQ(program_directory_of(GetParam().executable), GetParam().directory);
}

TEST_P(ProgramDirectory, ShellChangesIntoIt)
{
    FakePlatform fake;
    fake.executable = GetParam().executable;
    Shell shell(fake, program_definition());
    shell.start();
    EXPECT_EQ(shell.program_directory(), GetParam().directory);
    // A bare file name such as "quendal" has no directory part. The shell must then leave the
    // working directory alone rather than try to change into an empty path.
    if (GetParam().directory.empty()) {
        EXPECT_TRUE(fake.directories.empty()) << "no directory to change into";
    } else {
        EXPECT_EQ(fake.directories, (std::vector<std::string>{GetParam().directory}));
    }
}

// "/quendal" keeps its slash and gives "/", since cutting it off would leave an empty path, which
// means no directory. Spaces and characters of several bytes must pass through whole.
INSTANTIATE_TEST_SUITE_P(Paths, ProgramDirectory,
                         ::testing::Values(DirectoryCase{"/opt/q/bin/quendal", "/opt/q/bin"},
                                           DirectoryCase{"/quendal", "/"}, DirectoryCase{"quendal", ""},
                                           DirectoryCase{"", ""}, DirectoryCase{"bin/quendal", "bin"},
                                           DirectoryCase{"/opt/程序/快捷工具", "/opt/程序"},
                                           DirectoryCase{"/home/用户/下载/软件/启动器", "/home/用户/下载/软件"},
                                           DirectoryCase{"/opt/q bin/quendal", "/opt/q bin"}));

// --- event hold ---

class ShellWithMiniWindow : public ::testing::Test {
protected:
    // The handlers differ in what they return: 1 gives 7, 2 gives 0, 3 gives 1, 4 gives -1 and 5
    // gives no value. button_a is bound twice, under clicked and under 5, so dispatch cannot go by
    // the control alone.
    static constexpr EventBinding bindings[] = {
        {mini::button_a, button_event::clicked, test_handler(1)},
        {mini::button_b, button_event::clicked, test_handler(2)},
        {mini::button_c, button_event::clicked, test_handler(3)},
        {mini::view, 0, test_handler(4)},
        {mini::button_a, 5, test_handler(5)},
    };

    // A member of the fixture, so it outlives the shell that each test makes on its own stack and
    // that calls the handlers registered here.
    TestProgram program{{mini::window(bindings)}};
    FakePlatform fake;
    int clicks_a = 0;
    std::vector<std::int32_t> arguments_a5;

    void SetUp() override
    {
        // The odd value 7 lets a test recognise that the answer came from this handler.
        program.on(test_handler(1), [this](auto) -> std::optional<std::int32_t> {
            ++clicks_a;
            return 7;
        });
        program.on(test_handler(2), [](auto) -> std::optional<std::int32_t> { return 0; });
        program.on(test_handler(3), [](auto) -> std::optional<std::int32_t> { return 1; });
        program.on(test_handler(4), [](auto) -> std::optional<std::int32_t> { return -1; });
        program.on(test_handler(5), [this](std::span<const std::int32_t> args) -> std::optional<std::int32_t> {
            // The span only views the event's arguments, so they are copied to be compared after
            // the event is over.
            arguments_a5.assign(args.begin(), args.end());
            return std::nullopt;
        });
    }

    // Takes the control first, unlike Event, which starts with the window, so that most calls can
    // leave the window at its default. It sends no arguments.
    Answer raise(Shell& shell, ControlNumber control, EventIndex index, WindowNumber window = mini::number)
    {
        return shell.raise_event({window, control, index, {}});
    }
};

// Clicks while the window is still being made, in two ways: straight through raise_event and
// through the button's own listener. Both must be lost, not kept for later.
TEST_F(ShellWithMiniWindow, ClickDuringCreationIsDroppedNotDeferred)
{
    // Starts at -1, which no hold count can be, so the check for more than zero also fails if the
    // hook never ran.
    int hold_seen = -1;
    std::optional<Answer> answer_during_creation;
    Shell shell(fake, program.definition());
    // Set after the shell is made, because the hook needs it, and before start(), during which it
    // runs.
    fake.after_create = [&](testing::FakeWidget& w) {
        if (w.tag == mini::button_a) {
            hold_seen = shell.hold_count();
            answer_during_creation = shell.raise_event({mini::number, mini::button_a, button_event::clicked, {}});
            w.button_listener->on_clicked();
        }
    };
    // Runs inside the loop, when the start-up hold is over. Checking the count before the click
    // separates a late delivery from this new click.
    fake.loop_script = [&] {
        EXPECT_EQ(clicks_a, 0) << "a click held back during creation must not arrive later";
        fake.click(mini::button_a);
    };
    ASSERT_EQ(start_until_exit(shell), std::nullopt);
    EXPECT_GT(hold_seen, 0);
    ASSERT_TRUE(answer_during_creation);
    EXPECT_FALSE(answer_during_creation->handler_ran);
    EXPECT_EQ(clicks_a, 1) << "only the click made once the window was up";
}

// A toolkit queues what happens while the widgets are made and hands it over
// when pending events are processed; that still falls under the hold.
TEST_F(ShellWithMiniWindow, ClickQueuedDuringCreationIsDroppedWhenFlushed)
{
    bool queued = false;
    int flushed = 0;
    Shell shell(fake, program.definition());
    fake.after_create = [&](testing::FakeWidget& w) {
        if (w.tag == mini::button_a)
            queued = true;
    };
    // Plays the toolkit's queue: the click is noted when the button is made and handed over when
    // the shell next processes pending events.
    fake.on_process_pending = [&] {
        if (queued) {
            // Cleared before the click, so that pending events processed again meanwhile would not
            // deliver it twice.
            queued = false;
            ++flushed;
            fake.click(mini::button_a);
        }
    };
    ASSERT_EQ(start_until_exit(shell), std::nullopt);
    // Without this the test would also pass if pending events were never processed and the click
    // never arrived.
    ASSERT_EQ(flushed, 1) << "the start-up processed pending events after creating the button";
    EXPECT_EQ(clicks_a, 0);
}

// Holds nest: after two holds, one release leaves the count at 1 and events are still dropped.
// Only the second release lets them through.
TEST_F(ShellWithMiniWindow, ExplicitHoldIsCountedAndNeverGoesBelowZero)
{
    Shell shell(fake, program.definition());
    shell.start();
    ASSERT_EQ(shell.hold_count(), 0);

    shell.hold_events();
    shell.hold_events();
    EXPECT_FALSE(raise(shell, mini::button_a, button_event::clicked).handler_ran);
    shell.release_events();
    EXPECT_EQ(shell.hold_count(), 1);
    EXPECT_FALSE(raise(shell, mini::button_a, button_event::clicked).handler_ran);
    EXPECT_EQ(clicks_a, 0);
    shell.release_events();
    EXPECT_EQ(clicks_a, 0) << "releasing delivers nothing that was held";
    EXPECT_TRUE(raise(shell, mini::button_a, button_event::clicked).handler_ran);
    EXPECT_EQ(clicks_a, 1);

    // Two releases without a hold. The count has to stay at 0: at -2 the next hold would give -1
    // instead of 1.
    shell.release_events();
    shell.release_events();
    EXPECT_EQ(shell.hold_count(), 0);
    // Had the count gone negative, this hold would leave events flowing.
    shell.hold_events();
    EXPECT_EQ(shell.hold_count(), 1);
    EXPECT_FALSE(raise(shell, mini::button_a, button_event::clicked).handler_ran);
    EXPECT_EQ(clicks_a, 1);
}

// A binding matches only if window, control and index all agree. One hit is made first, then each
// miss departs from a valid binding.
TEST_F(ShellWithMiniWindow, DispatchMatchesWindowControlAndIndex)
{
    Shell shell(fake, program.definition());
    shell.start();

    const Answer hit = raise(shell, mini::button_a, button_event::clicked);
    EXPECT_TRUE(hit.handler_ran);
    EXPECT_EQ(hit.value, 7);

    struct Miss {
        const char* what;
        WindowNumber window;
        ControlNumber control;
        EventIndex index;
    };
    // Index 5 is bound, but for button_a; asking for it on button_b shows that control and index
    // are compared together and not each against the whole table.
    const Miss misses[] = {
        {"another window", mini::number + 1, mini::button_a, button_event::clicked},
        {"no window", 0, mini::button_a, button_event::clicked},
        {"unbound control", mini::number, mini::label, button_event::clicked},
        {"unknown control", mini::number, 0x16029999, button_event::clicked},
        {"unbound index", mini::number, mini::button_a, button_event::focus_gained},
        {"index of another binding", mini::number, mini::button_b, 5},
    };
    for (const Miss& m : misses) {
        const Answer answer = raise(shell, m.control, m.index, m.window);
        EXPECT_FALSE(answer.handler_ran) << m.what;
        EXPECT_FALSE(answer.value) << m.what;
    }
    // Still the one click of the hit above, so no miss reached the handler unnoticed.
    EXPECT_EQ(clicks_a, 1);
}

TEST_F(ShellWithMiniWindow, HandlerReceivesTheEventsArguments)
{
    Shell shell(fake, program.definition());
    shell.start();
    // Carries a negative number among the arguments, so that sign and order are both checked on
    // the far side. The handler returns no value, yet handler_ran is true: the two are reported
    // apart.
    const Answer answer = shell.raise_event({mini::number, mini::button_a, 5, {3, -4, 5}});
    EXPECT_TRUE(answer.handler_ran);
    EXPECT_FALSE(answer.value);
    EXPECT_EQ(arguments_a5, (std::vector<std::int32_t>{3, -4, 5}));
}

// Follows an answer from the handler through raise_event to goes_ahead. Only button_b's 0 stops
// anything; no handler, no value, 1 and -1 all let it go ahead.
TEST_F(ShellWithMiniWindow, QuestionAnswersThroughDispatch)
{
    Shell shell(fake, program.definition());
    shell.start();
    struct Case {
        const char* what;
        ControlNumber control;
        EventIndex index;
        bool handler_ran;
        std::optional<std::int32_t> value;
        bool goes_ahead;
    };
    const Case cases[] = {
        {"no handler", mini::label, 0, false, std::nullopt, true},
        {"handler without value", mini::button_a, 5, true, std::nullopt, true},
        {"handler says 0", mini::button_b, 0, true, 0, false},
        {"handler says 1", mini::button_c, 0, true, 1, true},
        {"handler says -1", mini::view, 0, true, -1, true},
    };
    for (const Case& c : cases) {
        const Answer answer = raise(shell, c.control, c.index);
        EXPECT_EQ(answer.handler_ran, c.handler_ran) << c.what;
        EXPECT_EQ(answer.value, c.value) << c.what;
        EXPECT_EQ(goes_ahead(answer), c.goes_ahead) << c.what;
    }
}

TEST(ShellDispatch, AHandlerKeepsItsOwnStateFromOneEventToTheNext)
{
    // A handler that answers yes once and no after, as one that lets only a
    // view's first navigation through would.
    static constexpr EventBinding bindings[] = {{mini::button_a, button_event::clicked, test_handler(1)}};
    TestProgram program({mini::window(bindings)});
    // The counter lives inside the lambda, so this works only if the same handler object is called
    // each time; a fresh copy per event would start from 0 again and always agree.
    program.on(test_handler(1), [calls = 0](auto) mutable -> std::optional<std::int32_t> {
        // The first call counts to 1 and gives no value, which means go ahead. From the second
        // call on the value is 0, which means no.
        return ++calls == 1 ? std::optional<std::int32_t>{} : std::optional<std::int32_t>{0};
    });
    FakePlatform fake;
    Shell shell(fake, program.definition());
    shell.start();
    const Event click{mini::number, mini::button_a, button_event::clicked, {}};
    EXPECT_TRUE(goes_ahead(shell.raise_event(click)));
    EXPECT_FALSE(goes_ahead(shell.raise_event(click)));
    EXPECT_FALSE(goes_ahead(shell.raise_event(click)));
}

// Both parts of the answer are needed for a refusal: {true, 0} is the only pair here that refuses.
TEST(GoesAhead, OnlyAnExplicitZeroFromAHandlerThatRan)
{
    EXPECT_TRUE(goes_ahead({false, std::nullopt}));
    EXPECT_TRUE(goes_ahead({true, std::nullopt}));
    EXPECT_FALSE(goes_ahead({true, 0}));
    EXPECT_TRUE(goes_ahead({true, 1}));
    EXPECT_TRUE(goes_ahead({true, -1}));
    EXPECT_TRUE(goes_ahead({false, 0})) << "a value without a handler is no answer";
}

// --- the quit rule ---

TEST(ShellQuit, WindowGoneBeforeTheLoopPostsNothing)
{
    FakePlatform fake;
    fake.destroy_window_on_show = true;
    Shell shell(fake, program_definition());
    EXPECT_EQ(shell.start(), 0);
    EXPECT_EQ(fake.count_calls("destroy_window"), 1u);
    EXPECT_TRUE(fake.posted_quits.empty());
    EXPECT_EQ(fake.run_loop_calls, 0) << "no window left to run a loop for";
    EXPECT_EQ(shell.shutdown(), 0);
}

// Gives the notice directly, without start(), so that the loop cannot have been entered.
TEST(ShellQuit, DestructionNoticeBeforeTheLoopPostsNothing)
{
    FakePlatform fake;
    Shell shell(fake, program_definition());
    shell.window_destroyed(ui::start_window_number);
    EXPECT_TRUE(fake.posted_quits.empty());
}

// The other half of the rule: once the loop runs, losing the last window has to post a quit, or
// the loop would go on with nothing to show.
TEST(ShellQuit, LastWindowClosedInTheLoopPostsZero)
{
    FakePlatform fake;
    Shell shell(fake, program_definition());
    fake.loop_script = [&] { fake.click_close_button(); };
    EXPECT_EQ(shell.start(), 0);
    EXPECT_EQ(fake.posted_quits, (std::vector<int>{0}));
    // The window object stays with the shell after it is closed and then reports itself as not
    // alive. A caller must therefore ask alive() and not rely on a null pointer.
    ASSERT_NE(shell.window(ui::start_window_number), nullptr);
    EXPECT_FALSE(shell.window(ui::start_window_number)->alive());
    EXPECT_FALSE(shell.any_window_alive());
    EXPECT_EQ(shell.shutdown(), 0);
}

TEST(ShellQuit, ShutdownGivesTheLoopsCode)
{
    FakePlatform fake;
    Shell shell(fake, program_definition());
    // The 3 travels from the posted quit through the end of the loop to the result of shutdown(),
    // which keeps it.
    fake.loop_script = [&] { fake.post_quit(3); };
    shell.start();
    EXPECT_EQ(shell.shutdown(), 3);
}

// --- exit hooks ---

std::vector<std::string> g_hook_log;

// Plain functions carry no state of their own, so the hooks leave their mark in the global log.
void hook_a() { g_hook_log.push_back("a"); }
void hook_b() { g_hook_log.push_back("b"); }
void hook_c() { g_hook_log.push_back("c"); }
// Registers one new hook and itself while shutdown is running. The second must be ignored as a
// duplicate even though the hook is already under way; otherwise shutdown would never finish.
void hook_registering()
{
    g_hook_log.push_back("registering");
    Shell::current()->register_exit_hook(hook_c);
    Shell::current()->register_exit_hook(hook_registering);
}

class ShellExitHooks : public ::testing::Test {
protected:
    // The log is global and outlives a test, so it is emptied before each one.
    void SetUp() override { g_hook_log.clear(); }
    FakePlatform fake;
};

// The first registration fixes a hook's place: a, b, a, c, b runs as a, b, c.
TEST_F(ShellExitHooks, RunOnceEachInRegistrationOrderDuplicatesIgnored)
{
    Shell shell(fake, program_definition());
    shell.register_exit_hook(hook_a);
    shell.register_exit_hook(hook_b);
    shell.register_exit_hook(hook_a);
    shell.register_exit_hook(hook_c);
    shell.register_exit_hook(hook_b);
    shell.start();
    EXPECT_TRUE(g_hook_log.empty()) << "hooks wait for shutdown";
    shell.shutdown();
    EXPECT_EQ(g_hook_log, (std::vector<std::string>{"a", "b", "c"}));
    shell.shutdown();
    EXPECT_EQ(g_hook_log.size(), 3u) << "a second shutdown runs no hook again";
}

TEST_F(ShellExitHooks, HookRegisteredDuringShutdownRunsToo)
{
    Shell shell(fake, program_definition());
    shell.register_exit_hook(hook_registering);
    shell.register_exit_hook(hook_a);
    shell.start();
    shell.shutdown();
    // The new hook joins the end of the list: c was registered while the first hook ran, but comes
    // after a, which was there already.
    EXPECT_EQ(g_hook_log, (std::vector<std::string>{"registering", "a", "c"}));
}

TEST_F(ShellExitHooks, ASecondShutdownRunsNoHookAgain)
{
    Shell shell(fake, program_definition());
    shell.register_exit_hook(hook_a);
    shell.start();
    shell.shutdown();
    shell.shutdown();
    EXPECT_EQ(g_hook_log, (std::vector<std::string>{"a"}));
    // Shutdown also takes the widgets down, and a second call finds nothing left to destroy.
    EXPECT_EQ(fake.live_widgets(), 0u);
}

// --- the fatal error ---

TEST(FatalErrorText, Layout)
{
    EXPECT_EQ(fatal_error_text(fatal_message::start_window_failed), start_window_error_text);
    EXPECT_EQ(fatal_error_text(""), "运行时出错!\r\n\r\n错误信息：\r\n");
    EXPECT_EQ(fatal_error_text(fatal_message::description_unreadable), description_error_text);
}

TEST(AllocationFailureMessage, NamesTheSize)
{
    EXPECT_EQ(allocation_failure_message(123), "分配 123 字节内存失败!");
    EXPECT_EQ(allocation_failure_message(0), "分配 0 字节内存失败!");
    // The largest size must be printed as an unsigned number. The expected digits are those of a
    // 64-bit size_t.
    EXPECT_EQ(allocation_failure_message(std::numeric_limits<std::size_t>::max()),
              "分配 18446744073709551615 字节内存失败!");
}

// A fatal error takes another way out than shutdown: the widgets go, the box is shown and the
// process ends with -1, without hooks and without a posted quit.
TEST_F(ShellExitHooks, FatalErrorShowsTheBoxSkipsHooksAndExitsWithMinusOne)
{
    Shell shell(fake, program_definition());
    shell.register_exit_hook(hook_a);
    shell.start();
    // Makes the later check for zero widgets mean something: there were some to destroy.
    ASSERT_GT(fake.live_widgets(), 0u);
    try {
        shell.fatal_error(fatal_message::start_window_failed);
        // Reached only if fatal_error comes back, which its callers rely on it not doing.
        ADD_FAILURE() << "fatal_error returned";
    } catch (const ProcessExit& exit) {
        EXPECT_EQ(exit.status, -1);
    }
    EXPECT_EQ(fake.error_title, error_title);
    EXPECT_EQ(fake.error_text, start_window_error_text);
    EXPECT_EQ(fake.exit_status, -1);
    EXPECT_LT(fake.first_call("show_error_box"), fake.first_call("exit_process"));
    EXPECT_TRUE(g_hook_log.empty()) << "exit hooks do not run on a fatal error";
    EXPECT_EQ(fake.live_widgets(), 0u);
    EXPECT_TRUE(fake.posted_quits.empty());
    // Nothing may be delivered on the way out.
    EXPECT_GT(shell.hold_count(), 0);
    // Even an explicit shutdown afterwards must not run the hooks that the fatal error skipped.
    shell.shutdown();
    EXPECT_TRUE(g_hook_log.empty());
}

// The shell makes itself known as the current one when it is built and withdraws at its end. The
// inner block ends it early so that the null can be seen.
TEST(ShellCurrent, IsTheLiveShell)
{
    FakePlatform fake;
    {
        Shell shell(fake, program_definition());
        EXPECT_EQ(Shell::current(), &shell);
    }
    EXPECT_EQ(Shell::current(), nullptr);
}

struct FailCase {
    const char* what;
    WidgetKind kind;
    // Counts creations of the same kind from 1: WebView with 2 lets the first web view succeed and
    // fails the second.
    int nth;
};

// GoogleTest finds this through the type's namespace and prints the case by name instead of as raw
// bytes.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.what; }

class ShellCreationFailure : public ::testing::TestWithParam<FailCase> {};

// Lets one creation fail at different depths of the window. Whatever was built before it must be
// gone, nothing may be shown and the loop must not start, and the result is the same error each
// time.
TEST_P(ShellCreationFailure, DestroysWhatWasBuiltAndEndsInTheStartWindowError)
{
    // This class does not use the hook fixture, so it empties the global log itself.
    g_hook_log.clear();
    FakePlatform fake;
    fake.fail_kind = GetParam().kind;
    fake.fail_on = GetParam().nth;
    Shell shell(fake, program_definition());
    shell.register_exit_hook(hook_a);
    EXPECT_EQ(start_until_exit(shell), -1);
    EXPECT_EQ(fake.error_title, error_title);
    EXPECT_EQ(fake.error_text, start_window_error_text);
    // Counted at the moment the box is shown; the next line counts again at the end. The first
    // would catch half-built widgets left standing behind the box.
    EXPECT_EQ(fake.live_widgets_at_error_box, 0u) << "everything built is gone before the box shows";
    EXPECT_EQ(fake.live_widgets(), 0u);
    EXPECT_EQ(fake.count_calls("show_window"), 0u);
    EXPECT_EQ(fake.run_loop_calls, 0);
    EXPECT_TRUE(g_hook_log.empty());
}

// The names also become the test names, where GoogleTest allows only letters, digits and
// underscores. The highest numbers, 5 buttons and 2 labels, follow the real start window and have
// to change along with it.
INSTANTIATE_TEST_SUITE_P(Kinds, ShellCreationFailure,
                         ::testing::Values(FailCase{"window", WidgetKind::Window, 1},
                                           FailCase{"tab_control", WidgetKind::Tab, 1},
                                           FailCase{"first_web_view", WidgetKind::WebView, 1},
                                           FailCase{"second_web_view", WidgetKind::WebView, 2},
                                           FailCase{"first_button", WidgetKind::Button, 1},
                                           FailCase{"last_button", WidgetKind::Button, 5},
                                           FailCase{"picture_box", WidgetKind::PictureBox, 1},
                                           FailCase{"first_label", WidgetKind::Label, 1},
                                           FailCase{"last_label", WidgetKind::Label, 2}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(ShellDescription, MissingStartWindowIsTheStartWindowError)
{
    ui::WindowDescription other = mini::window();
    // The description itself is readable and merely has another number, so the failure must come
    // from looking for the start window and give that error, not the description error.
    other.window.number = ui::start_window_number + 1;
    TestProgram program{{other}};
    FakePlatform fake;
    Shell shell(fake, program.definition());
    EXPECT_EQ(start_until_exit(shell), -1);
    EXPECT_EQ(fake.error_text, start_window_error_text);
    EXPECT_EQ(fake.count_calls("create_"), 0u);
}

// Descriptions are checked as a whole before anything is made, hence no "create_" call in these
// cases. A fault in a binding is found at start, not at the first event.
TEST(ShellDescription, UnreadableDescriptionsEndInTheDescriptionError)
{
    // Handler 1 is registered below, so the missing control is the only thing wrong with this
    // binding. In the next one the control exists and handler 2 is what cannot be resolved.
    static constexpr EventBinding unknown_control[] = {{0x16029999, 0, test_handler(1)}};
    static constexpr EventBinding unknown_handler[] = {{mini::button_a, 0, test_handler(2)}};
    struct Case {
        const char* what;
        std::vector<ui::WindowDescription> windows;
    };
    const Case cases[] = {
        {"no window at all", {}},
        {"a binding on a control the window lacks", {mini::window(unknown_control)}},
        {"a handler id nothing resolves", {mini::window(unknown_handler)}},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message of this pass, since the checks below do not say
        // it themselves.
        SCOPED_TRACE(c.what);
        TestProgram program{c.windows};
        program.on(test_handler(1), [](auto) { return std::optional<std::int32_t>{}; });
        FakePlatform fake;
        Shell shell(fake, program.definition());
        EXPECT_EQ(start_until_exit(shell), -1);
        EXPECT_EQ(fake.error_title, error_title);
        EXPECT_EQ(fake.error_text, description_error_text);
        EXPECT_EQ(fake.count_calls("create_"), 0u);
    }
}

// Uses the real program's handlers with a test window, whose handler id the program must not
// resolve. Test ids and program ids therefore have to stay apart.
TEST(ShellDescription, ProgramHandlerIdsAreNotTestIds)
{
    static constexpr EventBinding test_id_on_a_button[] = {{mini::button_a, 0, test_handler(0)}};
    ProgramDefinition definition = program_definition();
    // Declared before the shell, so the array is still there for as long as the shell lives.
    const ui::WindowDescription windows[] = {mini::window(test_id_on_a_button)};
    definition.windows = windows;
    FakePlatform fake;
    Shell shell(fake, definition);
    EXPECT_EQ(start_until_exit(shell), -1);
    EXPECT_EQ(fake.error_text, description_error_text);
}

// The window raises its own events (created, may close) under its own number;
// a description that binds one must start and the answer must count.
TEST(ShellDescription, WindowEventsCanBeBound)
{
    // Bound to the window's own number instead of a control's, so the check for unknown controls
    // has to accept that number as well.
    static constexpr EventBinding bindings[] = {{mini::self, ui::window_event::may_close, test_handler(1)}};
    TestProgram program{{mini::window(bindings)}};
    int asked = 0;
    // The 0 is a no to the question whether the window may close, so the click on the close button
    // must change nothing.
    program.on(test_handler(1), [&](auto) -> std::optional<std::int32_t> {
        ++asked;
        return 0;
    });
    FakePlatform fake;
    Shell shell(fake, program.definition());
    fake.loop_script = [&] { fake.click_close_button(); };
    // On an unexpected exit the text of the error box is printed, which tells which of the
    // start-up errors it was.
    EXPECT_EQ(start_until_exit(shell), std::nullopt) << (fake.error_text ? *fake.error_text : std::string());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(shell.any_window_alive()) << "the handler said no";
    // The loop had been entered, so a window that really closed would have posted a quit here.
    EXPECT_TRUE(fake.posted_quits.empty());
}

} // namespace
} // namespace quendal
