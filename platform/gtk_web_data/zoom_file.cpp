// The zoom levels file through GLib's key files, with the earlier line format still read.
#include "platform/gtk_web_data/zoom_file.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace quendal::gtk {
namespace {

void free_key_file(GKeyFile* file) { g_key_file_unref(file); }
using KeyFile = std::unique_ptr<GKeyFile, decltype(&free_key_file)>;

bool is_level(std::string_view number, double& level)
{
    const auto [rest, error] = std::from_chars(number.data(), number.data() + number.size(), level);
    return !number.empty() && error == std::errc{} && rest == number.data() + number.size() &&
           std::isfinite(level) && level >= platform::zoom_min - platform::zoom_same &&
           level <= platform::zoom_max + platform::zoom_same;
}

ZoomFileRead too_large()
{
    return {{}, "it is larger than " + std::to_string(zoom_file_cap / 1024 / 1024) + " MiB"};
}

// Reads at most one byte past the cap, so that a huge file costs no more than a legitimate one.
ZoomFileRead read_capped(int fd, std::string& text)
{
    struct stat about{};
    if (fstat(fd, &about) != 0)
        return {{}, g_strerror(errno), true};
    if (!S_ISREG(about.st_mode))
        return {{}, "it is not a file", true};
    if (static_cast<std::size_t>(about.st_size) > zoom_file_cap)
        return too_large();
    text.resize(zoom_file_cap + 1);
    std::size_t have = 0;
    while (have < text.size()) {
        const ssize_t got = read(fd, text.data() + have, text.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {{}, g_strerror(errno), true};
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    if (have > zoom_file_cap) // it grew after it was measured
        return too_large();
    text.resize(have);
    return {};
}

} // namespace

bool can_keep_host(std::string_view host)
{
    // An IPv6 literal comes without its brackets ("::1", "fe80::1%eth0"), and an international name as
    // punycode; both are keys as they are. A bracket would read as a key's locale, "=" would end the key,
    // a leading "#" would make the line a comment, and spaces at either end are dropped when read.
    if (host.empty() || host.size() > 253 || host.front() == '#' ||
        !g_utf8_validate(host.data(), static_cast<gssize>(host.size()), nullptr))
        return false;
    for (char c : host)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f || c == '=' || c == '[' || c == ']')
            return false;
    return true;
}

ZoomFileRead parse_zoom_file(std::string_view text)
{
    if (text.empty())
        return {{}, "the file is empty"};
    const std::string_view old_header = platform::zoom_file_header;
    if (text.substr(0, old_header.size()) == old_header &&
        (text.size() == old_header.size() || text[old_header.size()] == '\n')) {
        platform::ZoomFileContents old = platform::read_zoom_levels(text);
        const bool read = old.problem.empty();
        return {std::move(old.levels), std::move(old.problem), false, read};
    }
    // A key file is text: a NUL would end it early and leave the rest unread rather than refused.
    if (text.find('\0') != std::string_view::npos)
        return {{}, "it is not a zoom file"};
    KeyFile file(g_key_file_new(), free_key_file);
    g_autoptr(GError) error = nullptr;
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, &error))
        return {{}, "it is not a zoom file"};
    if (!g_key_file_has_group(file.get(), zoom_file_group))
        return {{}, "it has no zoom levels"};
    gsize count = 0;
    g_auto(GStrv) hosts = g_key_file_get_keys(file.get(), zoom_file_group, &count, nullptr);
    ZoomFileRead out;
    for (gsize i = 0; i < count; ++i) {
        const std::string_view host = hosts[i];
        if (!can_keep_host(host))
            return {{}, "a site's name is damaged"};
        g_autofree char* value = g_key_file_get_value(file.get(), zoom_file_group, hosts[i], nullptr);
        double level = 0;
        if (!value || !is_level(value, level))
            return {{}, "the level of " + std::string(host) + " is damaged"};
        if (!platform::is_default_zoom(level))
            out.levels.insert_or_assign(std::string(host), level);
    }
    return out;
}

ZoomFileRead read_zoom_file(const std::string& path)
{
    const int fd = g_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        const int why = errno;
        if (why == ENOENT)
            return {};
        return {{}, g_strerror(why), true};
    }
    std::string text;
    ZoomFileRead read = read_capped(fd, text);
    close(fd);
    if (!read.problem.empty())
        return read;
    return parse_zoom_file(text);
}

std::string write_zoom_file(const platform::ZoomLevels& levels)
{
    KeyFile file(g_key_file_new(), free_key_file);
    g_key_file_set_comment(file.get(), nullptr, nullptr, " Each site's zoom level, by host name; 1 is the usual size.",
                           nullptr);
    // The group is there even without levels, so that an empty list still reads as a zoom file.
    g_key_file_set_value(file.get(), zoom_file_group, "placeholder", "1");
    g_key_file_remove_key(file.get(), zoom_file_group, "placeholder", nullptr);
    for (const auto& [host, level] : levels) {
        if (!can_keep_host(host) || platform::is_default_zoom(level) || !std::isfinite(level))
            continue;
        // The shortest text that reads back as the same number: "1.1", where GLib's own doubles write 17 digits.
        std::array<char, 32> number{};
        *std::to_chars(number.data(), number.data() + number.size() - 1, level).ptr = '\0';
        g_key_file_set_value(file.get(), zoom_file_group, host.c_str(), number.data());
    }
    gsize length = 0;
    g_autofree char* text = g_key_file_to_data(file.get(), &length, nullptr);
    return std::string(text, length);
}

} // namespace quendal::gtk
