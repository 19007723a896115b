// How this desktop's open action reads an address it is handed.
#pragma once

#include <string>
#include <string_view>

namespace quendal::platform {

// The desktop's open action takes URIs; as a desktop user expects, it reads a
// bare "www." host as an http address. Everything else passes through unchanged.
std::string desktop_uri(std::string_view address);

} // namespace quendal::platform
