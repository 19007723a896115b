// Whole-page zoom: the steps a user goes through, and the file that keeps a level per site.
// Standard C++ only, so that the rules and the file's reading can be checked without an engine.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <string_view>

namespace quendal::platform {

// The steps users know from the desktop's browsers.
inline constexpr std::array<double, 14> zoom_steps = {0.3, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0,
                                                      1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
inline constexpr double zoom_min = zoom_steps.front();
inline constexpr double zoom_max = zoom_steps.back();

// Levels closer than this are the same step: a stored 1.1 read back as 1.0999999 must not skip 1.1.
inline constexpr double zoom_same = 0.005;

// The next step above `level`, or the largest; a level between two steps goes to the one above it.
constexpr double zoom_in(double level)
{
    for (double step : zoom_steps)
        if (step > level + zoom_same)
            return step;
    return zoom_max;
}

// The next step below `level`, or the smallest.
constexpr double zoom_out(double level)
{
    for (auto it = zoom_steps.rbegin(); it != zoom_steps.rend(); ++it)
        if (*it < level - zoom_same)
            return *it;
    return zoom_min;
}

constexpr bool is_default_zoom(double level) { return level > 1.0 - zoom_same && level < 1.0 + zoom_same; }

// The level as the user reads it: "125%".
inline std::string zoom_percent(double level) { return std::to_string(std::lround(level * 100)) + "%"; }

// A site's level, by host name; sites at the usual size are not kept.
using ZoomLevels = std::map<std::string, double, std::less<>>;

struct ZoomFileContents {
    ZoomLevels levels;
    // Why the file was not used, in a few words; empty when it was read.
    std::string problem;
};

inline constexpr std::string_view zoom_file_header = "quendal zoom levels 1";

namespace zoom_file_detail {

constexpr bool is_host(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (char c : host)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;
    return true;
}

} // namespace zoom_file_detail

// Reads the line format of earlier runs, whole or not at all: one unreadable line
// means the file is damaged, and half of a damaged file is no better than none.
// Nothing writes it any more; a user's file in it is read once and written anew.
inline ZoomFileContents read_zoom_levels(std::string_view text)
{
    if (text.empty())
        return {{}, "the file is empty"};
    ZoomFileContents out;
    std::size_t line_number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++line_number;
        if (line_number == 1) {
            if (line != zoom_file_header)
                return {{}, "it is not a zoom file"};
            continue;
        }
        if (line.empty() && text.empty())
            break; // the last line's end
        const std::size_t space = line.find(' ');
        const std::string_view host = line.substr(0, space);
        const std::string_view number = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
        double level = 0;
        const auto [rest, error] = std::from_chars(number.data(), number.data() + number.size(), level);
        if (!zoom_file_detail::is_host(host) || number.empty() || error != std::errc{} ||
            rest != number.data() + number.size() || !std::isfinite(level) || level < zoom_min - zoom_same ||
            level > zoom_max + zoom_same)
            return {{}, "line " + std::to_string(line_number) + " is damaged"};
        if (!is_default_zoom(level))
            out.levels.insert_or_assign(std::string(host), level);
    }
    return out;
}

} // namespace quendal::platform
