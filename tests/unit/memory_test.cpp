// Memory requests that fail: the fatal error on the main thread, null for nothrow, std::bad_alloc elsewhere.
#include "app/memory.h"
#include "app/shell.h"

#include "fake_platform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <limits>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer ends the process on a request it can never meet unless
// told to answer it with null, as malloc does without the sanitizer; every test
// here needs that answer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace quendal {
namespace {

using testing::FakePlatform;
using testing::ProcessExit;

// Beyond any address space, so that these requests fail wherever this runs.
// Read through a volatile, so that the compiler cannot know the request is hopeless.
constexpr std::size_t impossible_sizes[] = {std::numeric_limits<std::size_t>::max(),
                                            std::numeric_limits<std::size_t>::max() / 2 + 3};

std::size_t opaque(std::size_t bytes)
{
    volatile std::size_t kept = bytes;
    return kept;
}

struct Request {
    const char* what;
    void* (*ask)(std::size_t bytes);
    void (*release)(void* p);
};

constexpr std::align_val_t wide{64};
constexpr std::align_val_t page{4096};

const Request throwing_requests[] = {
    {"new", [](std::size_t n) { return ::operator new(n); }, [](void* p) { ::operator delete(p); }},
    {"new[]", [](std::size_t n) { return ::operator new[](n); }, [](void* p) { ::operator delete[](p); }},
    {"aligned new", [](std::size_t n) { return ::operator new(n, wide); }, [](void* p) { ::operator delete(p, wide); }},
    {"aligned new[]", [](std::size_t n) { return ::operator new[](n, page); },
     [](void* p) { ::operator delete[](p, page); }},
};

const Request nothrow_requests[] = {
    {"new", [](std::size_t n) { return ::operator new(n, std::nothrow); },
     [](void* p) { ::operator delete(p, std::nothrow); }},
    {"new[]", [](std::size_t n) { return ::operator new[](n, std::nothrow); },
     [](void* p) { ::operator delete[](p, std::nothrow); }},
    {"aligned new", [](std::size_t n) { return ::operator new(n, wide, std::nothrow); },
     [](void* p) { ::operator delete(p, wide, std::nothrow); }},
    {"aligned new[]", [](std::size_t n) { return ::operator new[](n, page, std::nothrow); },
     [](void* p) { ::operator delete[](p, page, std::nothrow); }},
};

// What a request ended in, short of a crash.
enum class Outcome { Succeeded, Null, BadAlloc, ProcessExit };

void PrintTo(Outcome outcome, std::ostream* os)
{
    constexpr const char* names[] = {"succeeded", "null", "std::bad_alloc", "the process's exit"};
    *os << names[static_cast<int>(outcome)];
}

Outcome outcome_of(const Request& request, std::size_t bytes)
{
    try {
        void* p = request.ask(opaque(bytes));
        if (!p)
            return Outcome::Null;
        request.release(p);
        return Outcome::Succeeded;
    } catch (const std::bad_alloc&) {
        return Outcome::BadAlloc;
    } catch (const ProcessExit& exit) {
        EXPECT_EQ(exit.status, fatal_exit_status);
        return Outcome::ProcessExit;
    }
}

TEST(ShellMemory, FailedRequestEndsInTheFatalErrorNamingItsSize)
{
    for (const Request& request : throwing_requests) {
        for (std::size_t bytes : impossible_sizes) {
            SCOPED_TRACE(::testing::Message() << request.what << " of " << bytes);
            FakePlatform fake;
            Shell shell(fake, program_definition());
            shell.start();
            EXPECT_EQ(outcome_of(request, bytes), Outcome::ProcessExit);
            EXPECT_EQ(fake.error_title, "错误");
            EXPECT_EQ(fake.error_text, fatal_error_text(allocation_failure_message(bytes)));
            EXPECT_EQ(fake.count_calls("show_error_box"), 1u);
            EXPECT_EQ(failed_request_size(), 0u) << "the size is the failing request's only while it fails";
        }
    }
}

TEST(ShellMemory, NothrowRequestsAnswerNullAndReportNothing)
{
    FakePlatform fake;
    Shell shell(fake, program_definition());
    shell.start();
    for (const Request& request : nothrow_requests) {
        SCOPED_TRACE(request.what);
        EXPECT_EQ(outcome_of(request, impossible_sizes[0]), Outcome::Null);
        EXPECT_EQ(outcome_of(request, 24), Outcome::Succeeded);
    }
    EXPECT_FALSE(fake.error_text);
    EXPECT_EQ(fake.count_calls("exit_process"), 0u);
    EXPECT_TRUE(shell.any_window_alive());
}

// The engine's threads allocate through the same new; the box is the main thread's.
TEST(ShellMemory, FailedRequestOnAnotherThreadThrowsAndShowsNoBox)
{
    FakePlatform fake;
    Shell shell(fake, program_definition());
    shell.start();
    std::vector<Outcome> outcomes;
    std::thread other([&] {
        for (const Request& request : throwing_requests)
            outcomes.push_back(outcome_of(request, impossible_sizes[0]));
    });
    other.join();
    EXPECT_EQ(outcomes, std::vector<Outcome>(std::size(throwing_requests), Outcome::BadAlloc));
    EXPECT_EQ(fake.count_calls("show_error_box"), 0u);
    EXPECT_EQ(fake.count_calls("exit_process"), 0u);
}

TEST(ShellMemory, WithoutAStartedShellFailedRequestsThrow)
{
    {
        FakePlatform fake;
        Shell shell(fake, program_definition());
        shell.start();
        shell.shutdown();
    }
    EXPECT_EQ(std::get_new_handler(), nullptr) << "the shell puts back the handler it found";
    for (const Request& request : throwing_requests) {
        SCOPED_TRACE(request.what);
        EXPECT_EQ(outcome_of(request, impossible_sizes[0]), Outcome::BadAlloc);
    }
}

// A failure while the box is being put up cannot be reported: the process ends at once.
TEST(ShellMemoryDeathTest, FailureWhileReportingAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FakePlatform fake;
            fake.on_error_box = [] { outcome_of(throwing_requests[0], impossible_sizes[0]); };
            Shell shell(fake, program_definition());
            shell.start();
            outcome_of(throwing_requests[0], impossible_sizes[1]);
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

// The handler of the standard contract: one that returns is asked again, and
// sees the size of the request while it runs.
TEST(ProgramNew, AHandlerThatReturnsIsAskedAgainUntilItGivesUp)
{
    static std::vector<std::size_t> seen;
    seen.clear();
    const std::new_handler before = std::set_new_handler([] {
        seen.push_back(failed_request_size());
        if (seen.size() == 3)
            throw std::bad_alloc();
    });
    const Outcome outcome = outcome_of(throwing_requests[0], impossible_sizes[1]);
    std::set_new_handler(before);
    EXPECT_EQ(outcome, Outcome::BadAlloc);
    EXPECT_EQ(seen, std::vector<std::size_t>(3, impossible_sizes[1]));
    EXPECT_EQ(failed_request_size(), 0u);
}

TEST(ProgramNew, EveryFormGivesUsableAlignedMemory)
{
    struct alignas(256) Wide {
        unsigned char bytes[256];
    };
    auto* wide = new Wide[3];
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 256, 0u);
    wide[2].bytes[255] = 1;
    delete[] wide;
    auto* none = new (std::nothrow) Wide;
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(none) % 256, 0u);
    delete none;
    void* empty = ::operator new(0);
    void* other = ::operator new(0);
    EXPECT_NE(empty, nullptr);
    EXPECT_NE(empty, other) << "every request, even of 0 bytes, gets its own address";
    ::operator delete(empty);
    ::operator delete(other);
}

} // namespace
} // namespace quendal
