// Reading the zoom levels file: a file past the cap is refused unread.
#include "platform/gtk_web_data/zoom_file.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendal::gtk {
namespace {

// Reads at most one byte past the cap, so that a huge file costs no more than a legitimate one.
ZoomFileRead read_capped(int fd, std::string& text)
{
    struct stat about{};
    if (fstat(fd, &about) != 0)
        return {{}, g_strerror(errno), true};
    if (!S_ISREG(about.st_mode))
        return {{}, "it is not a file", true};
    if (static_cast<std::size_t>(about.st_size) > zoom_file_cap)
        return {{}, "it is larger than " + std::to_string(zoom_file_cap / 1024 / 1024) + " MiB"};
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
        return {{}, "it is larger than " + std::to_string(zoom_file_cap / 1024 / 1024) + " MiB"};
    text.resize(have);
    return {};
}

} // namespace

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
    platform::ZoomFileContents contents = platform::read_zoom_levels(text);
    return {std::move(contents.levels), std::move(contents.problem)};
}

} // namespace quendal::gtk
