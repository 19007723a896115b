// How this desktop's open action reads an address it is handed.
#pragma once

#include <cstddef>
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

// The desktop starts a default handler with the address as one argument of its
// command, and the kernel refuses any single argument of MAX_ARG_STRLEN bytes or more
// with its NUL (32 pages of 4 KiB: 131072): execve fails with E2BIG, no handler starts
// and nobody is told. A longer address is therefore never offered to the desktop.
inline constexpr std::size_t desktop_argument_limit = 131072;
inline constexpr std::size_t desktop_address_max_bytes = desktop_argument_limit - 1;

// Bytes, not characters: the kernel counts the encoded address.
constexpr bool desktop_can_pass(std::string_view uri)
{
    return uri.size() <= desktop_address_max_bytes;
}

} // namespace quendal::platform
