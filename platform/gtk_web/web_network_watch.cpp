// The engine's network process, ended when it holds far more memory than any page needs.
//
// A main document that comes without an announced length cannot be refused
// before it arrives, and the network process keeps what the page cannot take in
// as fast: without end, for a document without end. Ending the process stops it;
// the engine starts another with the next load.
#include "platform/gtk_web/web_engine_shared.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace quendal::gtk {
namespace {

// The start of a small file of /proc; empty when it cannot be read.
std::string read_proc(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char text[1024];
    const ssize_t got = read(fd, text, sizeof text);
    close(fd);
    return got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string();
}

// The start time of the network process with this pid, if it is one of ours and still running.
std::optional<unsigned long long> network_process_start(int pid)
{
    const std::string text = read_proc("/proc/" + std::to_string(pid) + "/stat");
    platform::StatFields fields;
    if (!platform::parse_stat_fields(text, fields) || !platform::is_network_process(fields, getpid()))
        return std::nullopt;
    return fields.start;
}

std::uint64_t resident_bytes(int pid)
{
    const auto pages = platform::statm_resident_pages(read_proc("/proc/" + std::to_string(pid) + "/statm"));
    return pages ? *pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

constexpr std::uint64_t mib = 1024 * 1024;

} // namespace

void NetworkWatch::join(NetworkClient& view)
{
    m_views.push_back(&view);
    if (!m_look.pending())
        m_look = Timeout::start(platform::network_look_ms, on_look, this);
}

void NetworkWatch::leave(NetworkClient& view)
{
    std::erase(m_views, &view);
    // With no view left nothing loads, and nothing grows.
    if (m_views.empty())
        m_look.cancel();
}

void NetworkWatch::on_look(gpointer self)
{
    static_cast<NetworkWatch*>(self)->look();
}

void NetworkWatch::look()
{
    std::uint64_t resident = 0;
    if (known_and_running()) {
        resident = resident_bytes(m_pid);
        if (platform::network_process_too_large(resident)) {
            end_process(resident);
            resident = 0;
        }
    }
    m_look = Timeout::start(platform::next_network_look_ms(resident), on_look, this);
}

bool NetworkWatch::known_and_running()
{
    if (m_pid != 0 && network_process_start(m_pid) == m_start)
        return true;
    m_pid = 0;
    // The engine starts it with the first load and again after it ended: the
    // whole process table is read only until it is found.
    DIR* proc = opendir("/proc");
    if (!proc)
        return false;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const int pid = std::atoi(entry->d_name);
        if (const auto start = network_process_start(pid)) {
            m_pid = pid;
            m_start = *start;
            break;
        }
    }
    closedir(proc);
    return m_pid != 0;
}

void NetworkWatch::end_process(std::uint64_t resident)
{
    // Checked again just before the signal: a child keeps its pid until it is
    // reaped, so the pid could only be another process's if this one ended, was
    // reaped and its number came round again within these few microseconds.
    if (network_process_start(m_pid) != m_start || kill(m_pid, SIGKILL) != 0)
        return;
    g_printerr("quendal: the network process held %llu MiB, past its limit of %llu MiB: ended\n",
               static_cast<unsigned long long>(resident / mib),
               static_cast<unsigned long long>(platform::network_limit_bytes / mib));
    m_pid = 0;
    // What a view does when told (ends its page's process, loads our page) can
    // reach the other views through the start order: each is told only while
    // it is still here.
    const std::vector<NetworkClient*> views = m_views;
    for (NetworkClient* view : views)
        if (std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->network_process_ended();
}

} // namespace quendal::gtk
