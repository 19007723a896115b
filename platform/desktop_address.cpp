// How this desktop's open action reads an address it is handed.
#include "platform/desktop_address.h"

namespace quendal::platform {

std::string desktop_uri(std::string_view address)
{
    constexpr std::string_view bare_host_prefix = "www.";
    if (address.starts_with(bare_host_prefix) && address.find("://") == std::string_view::npos)
        return "http://" + std::string(address);
    return std::string(address);
}

} // namespace quendal::platform
