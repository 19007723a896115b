// How large a page's own document may be before the view refuses it.
#pragma once

#include <cstdint>
#include <string_view>

namespace quendal::platform {

// Far beyond any real page, and far below what would take a web process to its
// memory limit: the network side holds what the page cannot take in yet, and
// the document would be loaded again after the web process is ended.
inline constexpr std::uint64_t document_limit_bytes = 256ULL * 1024 * 1024;

// Whether a main document of this type and announced length is refused. Media
// play from their own requests, in pieces, and are not held whole; a length of
// zero is one the server did not announce.
inline bool document_too_large(std::string_view mime_type, std::uint64_t content_length)
{
    if (mime_type.substr(0, 6) == "video/" || mime_type.substr(0, 6) == "audio/")
        return false;
    return content_length > document_limit_bytes;
}

} // namespace quendal::platform
