// Pictures and icons compiled into the program.
#pragma once

#include "ui/window_description.h"

#include <span>

namespace quendal::ui {

// The bytes of a built-in resource; empty for ResourceId::None.
std::span<const unsigned char> resource_bytes(ResourceId id);

} // namespace quendal::ui
