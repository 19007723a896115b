// Reading the file that keeps each site's zoom level, with GLib alone: capped, and whole or not at all.
#pragma once

#include "platform/rules/zoom_levels.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quendal::gtk {

// The file holds one line per site the user zoomed, and at most a few thousand sites: 5,000 of the longest
// host names (253 bytes) with " 0.67" make 1.3 MB, and usual names are a tenth of that. The cap leaves half
// as much again; a file at it is read in about 45 ms, beside the window rather than before it. A larger
// file was not written by this program, and reading it would only cost time.
inline constexpr std::size_t zoom_file_cap = 2 * 1024 * 1024;

struct ZoomFileRead {
    platform::ZoomLevels levels;
    // Why the file was not used, in a few words; empty when it was read or is not there.
    std::string problem;
    // The file could not be read at all (its problem says why), not merely damaged.
    bool unreadable = false;
};

// The file at `path`; a missing file is the first run, and no problem.
ZoomFileRead read_zoom_file(const std::string& path);

} // namespace quendal::gtk
