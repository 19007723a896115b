// The GTK 3 desktop backend, as the executable sees it: no toolkit types.
#pragma once

#include "platform/platform.h"

#include <memory>

namespace quendal::gtk {

// Sets the toolkit up for this process; nullptr when there is no display to use.
std::unique_ptr<platform::Platform> make_platform();

} // namespace quendal::gtk
