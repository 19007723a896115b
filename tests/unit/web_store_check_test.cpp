// SQLite's check of a website-data store on real files: sound, damaged or in use, and nothing written beside it.
#include "platform/gtk_web_data/web_store_check.h"

#include "sqlite_stores.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <vector>

namespace quendal::gtk {
namespace {

namespace fs = std::filesystem;
using platform::StoreState;
using test::Journal;
using test::Left;
using test::write_store;

// Each test builds real SQLite files in a fresh temporary folder, leaves them whole, damaged,
// locked or half written, and compares the verdict of check_store with the expected state.
// Listings of the folder taken before and after the check show whether it made or changed a file.
// The read-only test makes its checks in a forked child, which sends the verdicts back through a
// pipe as letters, so that a mount made there stays out of the test process.
class StoreCheck : public testing::Test {
protected:
    void SetUp() override
    {
        g_autofree char* root = g_dir_make_tmp("quendal-store-test-XXXXXX", nullptr);
        ASSERT_NE(root, nullptr);
        m_root = root;
    }
    void TearDown() override
    {
        // The read-only test can end early with the folder still closed to writing, and remove_all
        // could not empty it then.
        fs::permissions(m_root, fs::perms::owner_all);
        fs::remove_all(m_root);
    }

    std::string store() const { return (m_root / "cookies.sqlite").string(); }

    static std::string read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static void write(const fs::path& path, const std::string& bytes)
    {
        // The unnamed stream is closed at the end of the statement, so the bytes have left its
        // buffer before anything else opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Every file in the folder with its bytes, to show that the check wrote nothing.
    std::map<std::string, std::string> listing() const
    {
        // A map sorts by name, so two listings compare equal whatever order the directory gives
        // its entries in.
        std::map<std::string, std::string> seen;
        for (const auto& entry : fs::directory_iterator(m_root))
            seen[entry.path().filename().string()] = entry.is_regular_file() ? read(entry.path()) : "<folder>";
        return seen;
    }
    // Runs between cases, since a log or journal left by one store would be taken as belonging to
    // the next one of the same name.
    void clear() const
    {
        for (const auto& entry : fs::directory_iterator(m_root))
            fs::remove_all(entry.path());
    }

    fs::path m_root;
};

// Overwrites `size` bytes at `at` in the file, as a bad sector or a torn write would.
void spoil(const std::string& path, std::size_t at, std::size_t size)
{
    // Opening for reading as well as writing keeps the contents; for writing alone the file would
    // be cut to nothing first. The file must already exist.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(at));
    file << std::string(size, '\xa5');
}

struct StoreCase {
    const char* name;
    std::function<void(const std::string& store)> make;
    StoreState state;
};

TEST_F(StoreCheck, SaysWhatTheEngineCouldUseAndWritesNothingBesideIt)
{
    const std::vector<StoreCase> cases = {
        {"no store yet", [](const std::string&) {}, StoreState::Sound},
        {"an empty file, which the engine fills", [](const std::string& s) { write(s, ""); }, StoreState::Sound},
        {"a sound store of 2000 cookies", [](const std::string& s) { write_store(s, 2000); }, StoreState::Sound},
        {"its header intact, the first b-tree page below it damaged",
         [](const std::string& s) {
             write_store(s, 2000);
             // Starting at 4096 leaves the SQLite header, the first 100 bytes of the file,
             // untouched, so looking at the header alone would not find this damage.
             spoil(s, 4096, 64);
         },
         StoreState::Damaged},
        {"a leaf page deep inside damaged",
         [](const std::string& s) {
             write_store(s, 2000);
             // This is byte 165840, and the 300 bytes end well before the next multiple of 4096,
             // so the damage stays within one block of that size.
             spoil(s, 4096 * 40 + 2000, 300);
         },
         StoreState::Damaged},
        {"cut to half its length",
         [](const std::string& s) {
             write_store(s, 2000);
             fs::resize_file(s, fs::file_size(s) / 2);
         },
         StoreState::Damaged},
        {"random bytes", [](const std::string& s) { write(s, std::string(8192, '\x5a') + "noise"); },
         StoreState::Damaged},
        {"a folder in its place", [](const std::string& s) { fs::create_directory(s); }, StoreState::Damaged},
        {"a write-ahead store, closed, with no -wal or -shm to make",
         [](const std::string& s) { write_store(s, 500, Journal::WriteAhead); }, StoreState::Sound},
        {"a write-ahead store whose log holds what the store does not",
         [](const std::string& s) { write_store(s, 500, Journal::WriteAhead, Left::CrashedMidWrite); },
         StoreState::Sound},
        {"a write-ahead log beside a store damaged where the log does not reach",
         [](const std::string& s) {
             write_store(s, 2000, Journal::WriteAhead);
             write_store(s, 20, Journal::WriteAhead, Left::CrashedMidWrite);
             spoil(s, 4096 * 40 + 2000, 300);
         },
         StoreState::Damaged},
        {"a hot journal, the store half written",
         [](const std::string& s) { write_store(s, 2000, Journal::Rollback, Left::CrashedMidWrite); },
         StoreState::Sound},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        c.make(store());
        // Taken after the store is made, so a log or journal that belongs to the case counts as
        // already there.
        const auto before = listing();
        const StoreVerdict verdict = check_store(store());
        EXPECT_EQ(verdict.state, c.state) << verdict.why;
        // Holds both ways: a sound store gives no reason, and any other verdict must give one.
        EXPECT_EQ(verdict.why.empty(), c.state == StoreState::Sound) << verdict.why;
        // SQLite's integrity check can begin its report with a heading line in asterisks, which
        // says nothing about the damage itself.
        EXPECT_FALSE(verdict.why.starts_with("***")) << "the report should name what is wrong: " << verdict.why;
        EXPECT_EQ(listing(), before) << "the check made or changed a file beside the store";
    }
}

TEST_F(StoreCheck, AStoreAnotherProgramHoldsLockedIsInUseNotDamaged)
{
    write_store(store(), 200);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store().c_str(), &other), SQLITE_OK);
    // BEGIN EXCLUSIVE takes the lock at once, without waiting for a first write, so the store is
    // already held when the check runs.
    test::sql(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE");
    const StoreVerdict verdict = check_store(store());
    EXPECT_EQ(verdict.state, StoreState::InUse) << verdict.why;
    EXPECT_FALSE(verdict.why.empty());
    test::sql(other, "COMMIT");
    // In exclusive locking mode the COMMIT alone keeps the file lock; closing the connection is
    // what lets it go.
    sqlite3_close(other);
    EXPECT_EQ(check_store(store()).state, StoreState::Sound) << "once let go it is checked again";
}

// Makes the folder read-only for this process alone: a read-only bind mount in a mount namespace of its own
// when it may make one (as root, where permissions would not stop it), else the folder's permissions.
bool make_read_only(const fs::path& folder)
{
    if (geteuid() != 0) {
        // The execute bit stays because without it no file inside the folder could be opened by
        // its path.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        return true;
    }
    // The order matters. The new namespace comes first, then its mounts are made private so that
    // nothing spreads back to the parent's. The folder is bound onto itself to become a mount of
    // its own, and only then can it be remounted read-only, as the first bind ignores that flag.
    // The chain stops at the first call that fails.
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

TEST_F(StoreCheck, AReadOnlyFolderChangesNoVerdict)
{
    const std::string sound = (m_root / "sound.sqlite").string();
    const std::string logged = (m_root / "logged.sqlite").string();
    const std::string journalled = (m_root / "journalled.sqlite").string();
    const std::string damaged = (m_root / "damaged.sqlite").string();
    write_store(sound, 300);
    write_store(logged, 300, Journal::WriteAhead, Left::CrashedMidWrite);
    write_store(journalled, 300, Journal::Rollback, Left::CrashedMidWrite);
    write_store(damaged, 300);
    spoil(damaged, 4096, 64);
    const auto before = listing();

    // The child says each verdict as one letter, or '-' when it could not make the folder read-only.
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string said = "-";
        // The access call confirms that writing is really refused; if it is not, the child reports
        // '-' and the test is skipped.
        if (make_read_only(m_root) && access(m_root.c_str(), W_OK) != 0) {
            said.clear();
            // The state's number picks the letter, so the expected "SSSD" rests on Sound being 0
            // and Damaged being 1. Reordering StoreState would change the letters.
            for (const std::string& path : {sound, logged, journalled, damaged})
                said += "SDIUR"[static_cast<int>(check_store(path).state)];
        }
        // The leading colons are needed because the fixture's own write and read hide the system
        // calls here.
        const bool whole = ::write(answer[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        // The child must not return from the test: it would go on to TearDown and delete the
        // folder while the parent still needs it.
        _exit(whole ? 0 : 1);
    }
    // With the parent's copy of the write end closed, the read below ends even if the child dies
    // without writing; otherwise it would wait for ever.
    close(answer[1]);
    // Zero-filled and longer than the four letters sent, so the text is always terminated.
    char said[8] = {};
    const ssize_t got = ::read(answer[0], said, sizeof said);
    close(answer[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_GT(got, 0);
    if (std::string(said) == "-")
        GTEST_SKIP() << "no way to make a folder read-only here";
    EXPECT_EQ(std::string(said), "SSSD") << "sound, with a log, with a hot journal, damaged";
    fs::permissions(m_root, fs::perms::owner_all);
    EXPECT_EQ(listing(), before);
}

} // namespace
} // namespace quendal::gtk
