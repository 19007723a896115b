// What the program's operator new tells a new-handler about the request it could not meet.
#pragma once

#include <cstddef>

namespace quendal {

// The size of the calling thread's memory request that has just failed, while
// the new-handler runs for it; 0 at any other time.
std::size_t failed_request_size();

} // namespace quendal
