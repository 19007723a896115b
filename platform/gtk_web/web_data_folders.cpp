// Readying the website-data folders: the looks at the disk, and the lock.
#include "platform/gtk_web/web_data_folders.h"

#include "platform/web_data_rules.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendal::gtk {
namespace {

using platform::FolderProblem;
using platform::PathLook;

constexpr const char* lock_file = "quendal.lock";

// Folders the engine makes below the two on its first start. The sandbox binds some of them into every web
// process and the engine aborts the whole program when a bind fails, so each must be usable beforehand.
constexpr const char* data_subfolders[] = {"mediakeys/v1", "storage"};
constexpr const char* cache_subfolders[] = {"WebKitCache", "CacheStorage"};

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
    return place;
}

} // namespace quendal::gtk
