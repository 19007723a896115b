// The program's operator new and delete: the standard contract, plus the size of a failed request.
//
// Compiled into each executable itself, so that no link order and no sanitizer
// runtime can put another in its place. Under the address sanitizer these stand
// in for its own; its malloc and free beneath still check every access, though
// no longer that each new is paired with its own kind of delete.
#include "app/memory.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace quendal {
namespace {

thread_local std::size_t t_failed_request = 0;

class FailedRequest {
public:
    explicit FailedRequest(std::size_t bytes) { t_failed_request = bytes; }
    ~FailedRequest() { t_failed_request = 0; }
    FailedRequest(const FailedRequest&) = delete;
    FailedRequest& operator=(const FailedRequest&) = delete;
};

void* try_allocate(std::size_t bytes) { return std::malloc(std::max<std::size_t>(bytes, 1)); }

void* try_allocate(std::size_t bytes, std::align_val_t alignment)
{
    // posix_memalign takes any power of two from the size of a pointer up.
    const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    void* p = nullptr;
    return ::posix_memalign(&p, align, std::max<std::size_t>(bytes, 1)) == 0 ? p : nullptr;
}

// The new-handler may free memory and return, throw std::bad_alloc, or end the program.
template <typename... Alignment> void* allocate(std::size_t bytes, Alignment... alignment)
{
    for (;;) {
        if (void* p = try_allocate(bytes, alignment...))
            return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        FailedRequest failed(bytes);
        handler();
    }
}

} // namespace

std::size_t failed_request_size() { return t_failed_request; }

} // namespace quendal

using quendal::allocate;
using quendal::try_allocate;

void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void* operator new(std::size_t bytes, std::align_val_t alignment) { return allocate(bytes, alignment); }
void* operator new[](std::size_t bytes, std::align_val_t alignment) { return allocate(bytes, alignment); }

// A caller that asks for nothrow copes with null itself: no new-handler runs.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return try_allocate(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return try_allocate(bytes); }
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return try_allocate(bytes, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return try_allocate(bytes, alignment);
}

// Everything above comes from malloc or posix_memalign, so free takes every kind back.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
