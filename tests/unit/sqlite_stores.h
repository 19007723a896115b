// Real SQLite stores for the tests, written through the library as the engine writes its cookie store.
#pragma once

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace quendal::test {

enum class Journal { Rollback, WriteAhead };
// How the writer leaves the store: closed, or ended mid-way as by a crash, with its log left hot.
enum class Left { Closed, CrashedMidWrite };

inline bool sql(sqlite3* db, const std::string& statement)
{
    char* error = nullptr;
    if (sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    ADD_FAILURE() << error << ": " << statement;
    sqlite3_free(error);
    return false;
}

// The engine's cookie table with `cookies` more rows of a few hundred bytes each.
inline bool fill(sqlite3* db, int cookies, const char* value)
{
    return sql(db, "CREATE TABLE IF NOT EXISTS moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT,"
                   " host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER, isSecure INTEGER,"
                   " isHttpOnly INTEGER, sameSite INTEGER)") &&
           sql(db, "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(cookies) +
                       ") INSERT INTO moz_cookies SELECT NULL, 'c' || i, printf('%.*c', 300, '" + value +
                       "'), 'site' || (i % 97) || '.test', '/', 2000000000, NULL, 1, 1, 0 FROM n; COMMIT");
}

// A store at `path` with `cookies` more rows; one left mid-write is written by a child process that ends
// without closing it, so that its journal is hot (the store half changed) or its log holds what the store
// does not yet.
inline void write_store(const std::string& path, int cookies, Journal journal = Journal::Rollback,
                        Left left = Left::Closed)
{
    auto write = [&]() -> bool {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path;
            return false;
        }
        if ((journal == Journal::WriteAhead && !sql(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0")) ||
            !fill(db, cookies, "a"))
            return false;
        if (left == Left::Closed)
            return sqlite3_close(db) == SQLITE_OK;
        if (journal == Journal::WriteAhead)
            return fill(db, cookies, "b");
        // A cache of two pages makes the change spill into the store before its transaction ends.
        return sql(db, "PRAGMA cache_size=2; BEGIN; UPDATE moz_cookies SET value = printf('%.*c', 300, 'z')");
    };
    if (left == Left::Closed) {
        EXPECT_TRUE(write());
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(write() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
}

} // namespace quendal::test
