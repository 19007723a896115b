// Readying the website-data folders: the looks at the disk, the lock, and moving bad stores aside.
#include "platform/gtk_web_data/web_data_folders.h"
#include "platform/gtk_web_data/web_store_check.h"

#include "platform/rules/engine_facts.h"
#include "platform/rules/web_data_rules.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendal::gtk {
namespace {

using platform::FolderProblem;
using platform::PathLook;
using platform::StoreState;

constexpr const char* lock_file = "quendal.lock";

// Folders the engine makes below the two on its first start. The sandbox binds some of them into every web
// process and the engine aborts the whole program when a bind fails, so each must be usable beforehand.
constexpr const auto& data_subfolders = platform::engine::data_subfolders;
constexpr const auto& cache_subfolders = platform::engine::cache_subfolders;

// Single-file stores the engine keeps as SQLite databases and never recovers by itself: a bad one stays bad
// and the engine keeps nothing in it. The per-site stores under storage/ are the engine's own to look after.
struct Store {
    bool in_cache;
    const char* name;
    const char* told; // what the window says was lost, or nullptr when the user would never notice it
};
constexpr Store stores[] = {
    {false, "cookies.sqlite", "Cookie"},
    {true, platform::engine::hsts_store, nullptr},
};
// The database's companions, which belong to the bad file and would only confuse a fresh one.
constexpr const char* companions[] = {"-wal", "-shm", "-journal"};

PathLook look_at(const std::string& path)
{
    GStatBuf info;
    if (g_stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {PathLook::Kind::Missing, false};
        // Something we may not even look at is nothing we can write to.
        return {PathLook::Kind::Folder, false};
    }
    const bool folder = S_ISDIR(info.st_mode);
    const int wanted = folder ? W_OK | X_OK : W_OK;
    return {folder ? PathLook::Kind::Folder : PathLook::Kind::Other, access(path.c_str(), wanted) == 0};
}

std::string joined(const std::string& folder, const char* name)
{
    g_autofree char* path = g_build_filename(folder.c_str(), name, nullptr);
    return path;
}

std::optional<FolderProblem> first_problem(const std::string& data, const std::string& cache)
{
    std::vector<std::string> needed = {data, cache};
    for (const char* sub : data_subfolders)
        needed.push_back(joined(data, sub));
    for (const char* sub : cache_subfolders)
        needed.push_back(joined(cache, sub));
    for (const std::string& folder : needed)
        if (auto problem = platform::folder_problem(folder, look_at))
            return problem;
    return std::nullopt;
}

void keep_in_memory(WebsiteDataPlace& place, const std::string& why_en, const std::string& why_zh)
{
    place.data.clear();
    place.cache.clear();
    place.locks.clear();
    place.reports.push_back("website data is kept in memory for this run, so sign-ins will not be kept: " +
                            why_en);
    place.notice = "网站数据无法保存：" + why_zh + "（本次登录不会保留）";
}

std::tm local_now()
{
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    localtime_r(&now, &when);
    return when;
}

// The store's new name beside it, or empty when it could not be moved.
std::string move_aside(const std::string& folder, const char* name)
{
    const std::tm when = local_now();
    const std::string path = joined(folder, name);
    for (int attempt = 1; attempt < 100; ++attempt) {
        const std::string aside = platform::moved_aside_name(name, when, attempt);
        const std::string target = joined(folder, aside.c_str());
        if (g_file_test(target.c_str(), G_FILE_TEST_EXISTS))
            continue;
        if (g_rename(path.c_str(), target.c_str()) != 0)
            return {};
        for (const char* companion : companions) {
            const std::string from = path + companion;
            if (g_file_test(from.c_str(), G_FILE_TEST_EXISTS))
                g_rename(from.c_str(), (target + companion).c_str());
        }
        return aside;
    }
    return {};
}

void recover_stores(WebsiteDataPlace& place)
{
    std::string lost;
    for (const Store& store : stores) {
        const std::string& folder = store.in_cache ? place.cache : place.data;
        const std::string path = joined(folder, store.name);
        const StoreVerdict verdict = check_store(path);
        if (verdict.state == StoreState::Sound)
            continue;
        if (verdict.state != StoreState::Damaged) {
            place.reports.push_back(path + " could not be checked (" + verdict.why + "), so it is left as it is");
            continue;
        }
        const std::string aside = move_aside(folder, store.name);
        if (aside.empty()) {
            // A bad store we cannot move stays bad for good; keep this run's data apart from it.
            keep_in_memory(place, path + " is damaged (" + verdict.why + ") and could not be moved aside",
                           std::string(store.name) + " 已损坏且无法移开");
            return;
        }
        place.reports.push_back(path + " is damaged (" + verdict.why + "): moved aside to " + aside +
                                ", a fresh one is made");
        if (store.told)
            lost += std::string(lost.empty() ? "" : "、") + store.told + " 文件已损坏，已另存为 " + aside;
    }
    if (!lost.empty())
        place.notice = lost + "，并已重新建立（之前的登录已失效）";
}

} // namespace

FolderLock FolderLock::take(const std::string& folder)
{
    FolderLock lock;
    const std::string path = joined(folder, lock_file);
    // Close-on-exec: a web process that inherited the file would hold the lock past this process's end.
    const int fd = g_open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return lock;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        close(fd);
        errno = why;
        return lock;
    }
    lock.m_fd = fd;
    return lock;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

WebsiteDataPlace prepare_website_data(const std::string& data, const std::string& cache)
{
    WebsiteDataPlace place{data, cache, {}, {}, {}};
    if (const auto problem = first_problem(data, cache)) {
        const bool not_folder = problem->why == FolderProblem::Why::NotAFolder;
        keep_in_memory(place, problem->path + (not_folder ? " is not a folder" : " cannot be written to"),
                       problem->path + (not_folder ? " 不是文件夹" : " 无法写入"));
        return place;
    }
    for (const std::string& folder : {data, cache}) {
        if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
            keep_in_memory(place, folder + " could not be made: " + g_strerror(errno),
                           folder + " 无法建立");
            return place;
        }
        FolderLock lock = FolderLock::take(folder);
        if (!lock) {
            const bool held = errno == EWOULDBLOCK;
            keep_in_memory(place,
                           held ? "another copy of the program is using " + folder
                                : joined(folder, lock_file) + " cannot be opened: " + g_strerror(errno),
                           held ? "另一个正在运行的本程序正在使用 " + folder : folder + " 无法写入");
            return place;
        }
        place.locks.push_back(std::move(lock));
    }
    recover_stores(place);
    return place;
}

} // namespace quendal::gtk
