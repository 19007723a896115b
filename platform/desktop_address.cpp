// How this desktop's open action reads an address it is handed.
#include "platform/desktop_address.h"

namespace quendal::platform {

std::string desktop_uri(std::string_view address)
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
