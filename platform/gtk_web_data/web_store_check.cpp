// Asking SQLite whether a website-data store is sound: the open, the quick check, and the private copy.
#include "platform/gtk_web_data/web_store_check.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace quendal::gtk {
namespace {

using platform::StoreState;
namespace result = platform::sqlite_result;

static_assert(result::busy == SQLITE_BUSY && result::locked == SQLITE_LOCKED && result::readonly == SQLITE_READONLY);
static_assert(result::corrupt == SQLITE_CORRUPT && result::notadb == SQLITE_NOTADB && result::row == SQLITE_ROW);
static_assert(result::readonly_rollback == SQLITE_READONLY_ROLLBACK);

// The logs that hold part of a store's data; the -shm is only an index into the -wal, which SQLite rebuilds.
constexpr const char* logs[] = {"-wal", "-journal"};

// The first finding of a quick check, for one line on standard error: the check heads its list with the
// name of the database, which says nothing here, and may list a hundred pages after it.
std::string first_finding(const std::string& text)
{
    std::string_view rest = text;
    std::string_view line = rest.substr(0, rest.find('\n'));
    if (line.starts_with("*** in database") && line.size() < rest.size())
        rest.remove_prefix(line.size() + 1);
    line = rest.substr(0, std::min<std::size_t>(rest.find('\n'), 200));
    return std::string(line);
}

StoreVerdict quick_check(const std::string& path, int open_flags)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &db, open_flags | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_EXRESCODE, nullptr);
    // A copy's log is thrown away with it: folding it into the copy at the close would only cost writes.
    if (code == SQLITE_OK && (open_flags & SQLITE_OPEN_READWRITE))
        code = sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_step(statement);
    platform::QuickCheck check{code, {}};
    std::string why;
    if (code == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        check.first_row = text ? text : "";
        why = first_finding(check.first_row);
    } else {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    const StoreState state = platform::quick_check_meaning(check);
    return {state, state == StoreState::Sound ? std::string() : why};
}

// The check on a copy in a private folder, opened for writing so that SQLite rolls back a hot journal or
// replays a log there as the engine's first open would, while the store and its companions are only read.
StoreVerdict check_copy(const std::string& path)
{
    GError* error = nullptr;
    g_autofree char* folder = g_dir_make_tmp("quendal-store-XXXXXX", &error);
    if (!folder) {
        StoreVerdict verdict{StoreState::Unchecked, std::string("no folder for a copy: ") + error->message};
        g_error_free(error);
        return verdict;
    }
    namespace fs = std::filesystem;
    const fs::path copy = fs::path(folder) / "store";
    std::error_code failed;
    // The logs first: a commit removes its journal only after it has written the store.
    for (const char* log : logs)
        if (!failed && fs::exists(path + log, failed))
            fs::copy_file(path + log, copy.string() + log, failed);
    if (!failed)
        fs::copy_file(path, copy, failed);
    StoreVerdict verdict = failed ? StoreVerdict{StoreState::Unchecked, "no copy for the check: " + failed.message()}
                                  : quick_check(copy.string(), SQLITE_OPEN_READWRITE);
    if (verdict.state == StoreState::Recover)
        verdict.state = StoreState::Unchecked;
    fs::remove_all(folder, failed);
    return verdict;
}

} // namespace

StoreVerdict check_store(const std::string& path)
{
    const int fd = g_open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
    if (fd < 0)
        return errno == ENOENT ? StoreVerdict{} : StoreVerdict{StoreState::Damaged, g_strerror(errno)};
    struct stat info {};
    unsigned char head[platform::sqlite_versions_end] = {};
    const bool plain = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const ssize_t got = plain && info.st_size > 0 ? pread(fd, head, sizeof head, 0) : 0;
    close(fd);
    if (!plain)
        return {StoreState::Damaged, "not a plain file"};
    if (info.st_size == 0)
        return {};
    const bool has_wal = g_file_test((path + "-wal").c_str(), G_FILE_TEST_EXISTS);
    if (!platform::store_needs_copy({head, got > 0 ? static_cast<std::size_t>(got) : 0}, has_wal)) {
        StoreVerdict verdict = quick_check(path, SQLITE_OPEN_READONLY);
        if (verdict.state != StoreState::Recover)
            return verdict;
    }
    return check_copy(path);
}

} // namespace quendal::gtk
