// How this desktop's open action reads an address it is handed.
#pragma once

#include <string>
#include <string_view>

namespace quendal::platform {

// The desktop's open action takes URIs; as a desktop user expects, it reads a
// bare "www." host as an http address. Everything else passes through unchanged.
inline std::string desktop_uri(std::string_view address)
{
    constexpr std::string_view bare_host_prefix = "www.";
    // A scheme ends before the first '/', '?' or '#'; a "://" after those is part of the address.
    const auto scheme_end = address.find("://");
    const auto first_delimiter = address.find_first_of("/?#");
    const bool has_scheme = scheme_end != std::string_view::npos && scheme_end < first_delimiter;
    if (address.starts_with(bare_host_prefix) && !has_scheme)
        return "http://" + std::string(address);
    return std::string(address);
}

} // namespace quendal::platform
