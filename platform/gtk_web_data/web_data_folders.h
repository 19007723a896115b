// Readying the website-data folders before the engine's first process: usable, ours alone, stores sound.
#pragma once

#include <string>
#include <vector>

namespace quendal::gtk {

// An exclusive hold on a folder, for as long as the object lives: an flock on a file inside it, which the
// system lets go when the process ends however it ends, so a crash leaves no stale lock behind.
class FolderLock {
public:
    // Takes the hold, or makes an empty object when another process holds it or the file cannot be opened.
    static FolderLock take(const std::string& folder);
    FolderLock() = default;
    FolderLock(FolderLock&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FolderLock& operator=(FolderLock&& other) noexcept;
    ~FolderLock();
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Where the engine keeps website data for this run, and what the user is told about it.
struct WebsiteDataPlace {
    // Both empty when the data is kept in memory for this run only and nothing is written.
    std::string data;
    std::string cache;
    // One line for the window, in the program's language; empty when there is nothing to tell.
    std::string notice;
    // One line for standard error per thing that went wrong, in the order found.
    std::vector<std::string> reports;
    std::vector<FolderLock> locks;
};

// Checks every folder the engine and its sandbox will use under `data` and `cache`, writing nothing until all
// of them can be used; then makes the two folders, takes both for this process, and moves aside each store
// that SQLite finds damaged so that the engine starts a fresh one. Anything in the way means the data is
// kept in memory for this run. Nothing is printed: the caller says the reports.
WebsiteDataPlace prepare_website_data(const std::string& data, const std::string& cache);

} // namespace quendal::gtk
