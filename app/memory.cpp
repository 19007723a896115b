// A memory request that fails ends the program with the fatal error, naming its size.
#include "app/shell.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool g_reporting = false;

[[noreturn]] void report_failure(std::size_t bytes)
{
    quendal::Shell* shell = quendal::Shell::current();
    // Reporting needs a little memory itself; a second failure on the way cannot report.
    if (!shell || g_reporting)
        std::abort();
    g_reporting = true;
    shell->fatal_error(quendal::allocation_failure_message(bytes));
}

void* allocate(std::size_t bytes)
{
    if (bytes == 0)
        bytes = 1;
    if (void* p = std::malloc(bytes))
        return p;
    report_failure(bytes);
}

} // namespace

void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
