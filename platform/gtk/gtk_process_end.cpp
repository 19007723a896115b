// Ends the web engine's helper processes as the program exits, whatever state they are in.
#include "platform/gtk/gtk_internal.h"
#include "platform/rules/process_tree.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace quendal::gtk {
namespace {

// Helpers that answer are gone a few tens of milliseconds after the program;
// this leaves them time to finish their writes (the network process's cookies)
// before the rest are ended.
constexpr long grace_ms = 400;
constexpr long look_every_ms = 20;

std::vector<platform::ProcessEntry> process_table()
{
    std::vector<platform::ProcessEntry> table;
    DIR* proc = opendir("/proc");
    if (!proc)
        return table;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/stat";
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char text[1024];
        const ssize_t got = read(fd, text, sizeof text);
        close(fd);
        if (got > 0)
            if (auto parsed = platform::parse_process_stat(std::string_view(text, static_cast<std::size_t>(got))))
                table.push_back(std::move(*parsed));
    }
    closedir(proc);
    return table;
}

// What the reaper watches: a process it may signal only while it is the same one.
struct Target {
    int pid;
    std::string stat_path;
    unsigned long long start;
};

// Still the process that was found, and not yet gone. Allocates nothing.
bool still_there(const Target& target)
{
    const int fd = open(target.stat_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[1024];
    const ssize_t got = read(fd, text, sizeof text);
    close(fd);
    platform::StatFields fields;
    if (got <= 0 || !platform::parse_stat_fields(std::string_view(text, static_cast<std::size_t>(got)), fields))
        return false;
    return fields.start == target.start && fields.state != 'Z' && fields.state != 'X';
}

void sleep_ms(long ms)
{
    timespec pause{0, ms * 1'000'000L};
    while (nanosleep(&pause, &pause) == -1 && errno == EINTR) {
    }
}

// Runs in the forked child: only calls that are safe after fork in a threaded program.
[[noreturn]] void reap(const std::vector<Target>& targets)
{
    // Nothing of the program's stays open here: the helpers must see their
    // connections to the program close, and nobody must wait for our output.
    if (syscall(SYS_close_range, 0U, ~0U, 0U) != 0)
        for (int fd = 0; fd < 1024; ++fd)
            close(fd);
    for (long waited = 0; waited < grace_ms; waited += look_every_ms) {
        bool any = false;
        for (const Target& target : targets)
            any = any || still_there(target);
        if (!any)
            _exit(0);
        sleep_ms(look_every_ms);
    }
    for (const Target& target : targets)
        if (still_there(target))
            kill(target.pid, SIGKILL);
    _exit(0);
}

} // namespace

void end_engine_processes()
{
    const std::vector<platform::ProcessEntry> found = platform::engine_processes(process_table(), getpid());
    if (found.empty())
        return;
    std::vector<Target> targets;
    targets.reserve(found.size());
    for (const platform::ProcessEntry& entry : found)
        targets.push_back({entry.pid, "/proc/" + std::to_string(entry.pid) + "/stat", entry.start});
    // The helpers notice the program's end only once it has ended, so the
    // waiting and the killing are a child's job: it outlives the program by
    // the grace at most.
    if (fork() == 0)
        reap(targets);
}

} // namespace quendal::gtk
