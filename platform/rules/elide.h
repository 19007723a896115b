// Shortening a long line of text for a small overlay: the start and the end say the most about an address.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quendal::platform {

// The UTF-8 text as it is when it has at most `max_chars` characters; otherwise its first and last
// characters around one "…", `max_chars` characters in all, the start getting the odd one. A character is
// never cut in two. Below 3 characters nothing useful fits, so that is the least.
inline std::string elide_middle(std::string_view text, std::size_t max_chars)
{
    // Offsets of the starts of the characters, and of the end.
    auto is_start = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::size_t count = 0;
    for (char c : text)
        count += is_start(c) ? 1 : 0;
    if (max_chars < 3)
        max_chars = 3;
    if (count <= max_chars)
        return std::string(text);
    const std::size_t keep = max_chars - 1;
    const std::size_t head = keep - keep / 2;
    const std::size_t tail = keep / 2;
    // Byte offset where character `n` starts.
    auto offset_of = [&](std::size_t n) {
        std::size_t seen = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (is_start(text[i])) {
                if (seen == n)
                    return i;
                ++seen;
            }
        }
        return text.size();
    };
    const std::size_t head_end = offset_of(head);
    const std::size_t tail_start = offset_of(count - tail);
    return std::string(text.substr(0, head_end)) + "…" + std::string(text.substr(tail_start));
}

} // namespace quendal::platform
