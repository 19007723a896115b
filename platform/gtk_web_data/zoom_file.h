// The file that keeps each site's zoom level: a key file, read whole or not at all, with GLib alone.
#pragma once

#include "platform/rules/zoom_levels.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quendal::gtk {

// The file holds one line per site the user zoomed, and at most a few thousand sites: 5,000 of the
// longest host names (253 bytes) with "=0.67" make 1.3 MB, and usual names are a tenth of that. The cap
// leaves half as much again; a file at it is read in tens of milliseconds, beside the window rather than
// before it. A larger file was not written by this program, and reading it would only cost time.
inline constexpr std::size_t zoom_file_cap = 2 * 1024 * 1024;

// The group that holds the levels, one key per host; a later format takes a group of its own.
inline constexpr const char* zoom_file_group = "zoom levels";

// What the next write keeps: a host GLib's key files hold as a key and give back the same. A host
// from an address never has these characters; one from elsewhere keeps its level for this run only.
bool can_keep_host(std::string_view host);

struct ZoomFileRead {
    platform::ZoomLevels levels;
    // Why the file was not used, in a few words; empty when it was read or is not there.
    std::string problem;
    // The file could not be read at all (its problem says why), not merely damaged.
    bool unreadable = false;
    // Written in the format of earlier runs: read, and written anew with the next level the user sets.
    bool old_format = false;
};

// The file's text, in either format; the whole of it or nothing.
ZoomFileRead parse_zoom_file(std::string_view text);

// The file at `path`; a missing file is the first run, and no problem.
ZoomFileRead read_zoom_file(const std::string& path);

// The file's text for `levels`, which parse_zoom_file reads back the same.
std::string write_zoom_file(const platform::ZoomLevels& levels);

} // namespace quendal::gtk
