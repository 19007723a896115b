// Readying the website-data folders on real, throw-away folders: what is in the way, a second holder, the stores.
#include "platform/gtk_web_data/web_data_folders.h"

#include "platform/rules/web_data_rules.h"

#include "sqlite_stores.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace quendal::gtk {
namespace {

namespace fs = std::filesystem;

// <root>/share and <root>/cache stand for the user's data and cache folders; the program's own are below them.
class DataFolders : public testing::Test {
protected:
    // When the ASSERT in here fails, GoogleTest skips the test body, so a test can count on m_root
    // naming a folder of its own.
    void SetUp() override
    {
        g_autofree char* root = g_dir_make_tmp("quendal-data-XXXXXX", nullptr);
        ASSERT_NE(root, nullptr);
        m_root = root;
        // Just the two parents are made. The program's own folders below them stay missing, so a
        // test that adds nothing starts as on a first run.
        fs::create_directories(m_root / "share");
        fs::create_directories(m_root / "cache");
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::string data() const { return (m_root / "share" / "quendal").string(); }
    std::string cache() const { return (m_root / "cache" / "quendal").string(); }
    // The returned place owns the locks, so the folders stay held for as long as the caller keeps
    // it. A test that prepares twice must let the first result go out of scope or reset it.
    WebsiteDataPlace prepare() const { return prepare_website_data(data(), cache()); }

    // Missing parent folders are made first, because an ofstream does not make them and would fail
    // without a word. An existing file is replaced, not added to.
    static void write(const fs::path& path, const std::string& bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Every path under the root with what it holds, to show that nothing was written.
    std::map<std::string, std::string> listing() const
    {
        // A map sorts by path, so two listings compare equal whatever order the disk gives its
        // entries in. Folders get a marker in place of bytes, so a newly made empty folder shows
        // up as well.
        std::map<std::string, std::string> seen;
        for (const auto& entry : fs::recursive_directory_iterator(m_root))
            seen[entry.path().string()] = entry.is_regular_file() ? read(entry.path()) : "<folder>";
        return seen;
    }
    // The names in `folder` that begin with `prefix`.
    static std::vector<std::string> named(const fs::path& folder, const std::string& prefix)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(prefix))
                names.push_back(entry.path().filename().string());
        // A directory iterator promises no order. Sorting also puts a name before the longer names
        // that begin with it, so a store's copy comes just before its "-wal" companion.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_root;
};

// The bytes depend on size and seed alone, so a test can call this again to get what it wrote
// instead of keeping a copy. With a seed of 1 the first byte is (0 + 1) >> 13 = 0, where an SQLite
// file begins with the letter S, so no seed used here makes a readable database.
std::string noise(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 2654435761u + seed) >> 13);
    return bytes;
}

// A sound cookie store as the engine leaves it, at `path`.
void sound_store(const fs::path& path)
{
    // SQLite makes a missing database file but not the folders above it.
    fs::create_directories(path.parent_path());
    test::write_store(path.string(), 50);
}

TEST_F(DataFolders, FreshFoldersAreMadeAndHeld)
{
    const WebsiteDataPlace place = prepare();
    EXPECT_EQ(place.data, data());
    EXPECT_EQ(place.cache, cache());
    EXPECT_EQ(place.notice, "");
    EXPECT_TRUE(place.reports.empty());
    EXPECT_TRUE(fs::is_directory(data()));
    EXPECT_TRUE(fs::is_directory(cache()));
    // One lock for the data folder and one for the cache folder. The count is asserted before the
    // loop because a loop over an empty list would pass without checking anything.
    ASSERT_EQ(place.locks.size(), 2u);
    for (const FolderLock& lock : place.locks)
        EXPECT_TRUE(lock);
}

struct InTheWay {
    const char* name;
    std::string file;        // a file put where the engine needs a folder, relative to the root
    std::string told_path;   // the path the user is told about, relative to the root
};

TEST_F(DataFolders, AFileWhereTheEngineNeedsAFolderKeepsDataInMemoryAndWritesNothing)
{
    const std::vector<InTheWay> cases = {
        {"the data folder", "share/quendal", "share/quendal"},
        {"the cache folder", "cache/quendal", "cache/quendal"},
        {"the folder the sandbox binds for media keys", "share/quendal/mediakeys", "share/quendal/mediakeys"},
        {"the media keys' version folder", "share/quendal/mediakeys/v1", "share/quendal/mediakeys/v1"},
        {"the per-site storage", "share/quendal/storage", "share/quendal/storage"},
        {"the page cache", "cache/quendal/WebKitCache", "cache/quendal/WebKitCache"},
    };
    for (const InTheWay& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the program's folders. Otherwise the file left by
        // "share/quendal" would stand where the next cases need a folder.
        fs::remove_all(m_root / "share" / "quendal");
        fs::remove_all(m_root / "cache" / "quendal");
        // The parents become real folders here. For "share/quendal/mediakeys/v1", both quendal and
        // mediakeys are usable and v1 alone is in the way, which shows that the check reaches the
        // deepest level.
        write(m_root / c.file, "the user's own file");
        // Taken after the obstacle is in place, so a lock file or a folder made before the problem
        // was noticed would show up as a difference.
        const auto before = listing();
        const WebsiteDataPlace place = prepare();
        EXPECT_EQ(place.data, "");
        EXPECT_EQ(place.cache, "");
        EXPECT_TRUE(place.locks.empty());
        EXPECT_EQ(listing(), before) << "something was written";
        const std::string path = (m_root / c.told_path).string();
        // The user's notice is compared whole, with the full path in it. The report is searched
        // just for its key words, so its other wording may change.
        EXPECT_EQ(place.notice, "网站数据无法保存：" + path + " 不是文件夹（本次登录不会保留）");
        ASSERT_EQ(place.reports.size(), 1u);
        EXPECT_NE(place.reports[0].find(path + " is not a folder"), std::string::npos) << place.reports[0];
    }
}

TEST_F(DataFolders, ASecondHolderKeepsItsDataInMemoryUntilTheFirstLetsGo)
{
    // An optional, so that reset() below can end the first hold in the middle of the test. Both
    // holders live in this one process, so the lock has to keep out a second taker in the same
    // process too.
    std::optional<WebsiteDataPlace> first = prepare();
    ASSERT_EQ(first->data, data());
    sound_store(fs::path(data()) / "cookies.sqlite");
    // The first holder's lock file is already in this listing. The second attempt must leave that
    // file and the cookie store as they are, since both belong to a running copy.
    const auto before = listing();

    const WebsiteDataPlace second = prepare();
    EXPECT_EQ(second.data, "");
    EXPECT_EQ(second.cache, "");
    EXPECT_EQ(second.notice, "网站数据无法保存：另一个正在运行的本程序正在使用 " + data() + "（本次登录不会保留）");
    ASSERT_EQ(second.reports.size(), 1u);
    EXPECT_NE(second.reports[0].find("another copy of the program is using " + data()), std::string::npos);
    EXPECT_EQ(listing(), before);

    // Destroying the place releases its locks. The third attempt then gets the same folder without
    // any other tidying up.
    first.reset();
    const WebsiteDataPlace third = prepare();
    EXPECT_EQ(third.data, data());
    EXPECT_EQ(third.notice, "");
}

TEST_F(DataFolders, AHeldCacheFolderAloneIsEnoughToStayOut)
{
    // Another copy with a data folder of its own but the same cache.
    fs::create_directories(cache());
    // The cache folder is made by hand first, and then just that one is locked. The data folder is
    // free, so prepare() can get one of its two holds at most.
    const FolderLock other = FolderLock::take(cache());
    ASSERT_TRUE(other);
    const WebsiteDataPlace place = prepare();
    EXPECT_EQ(place.data, "");
    EXPECT_TRUE(place.locks.empty()) << "the data folder's hold must go with the attempt";
    // The lock taken here is a temporary that is gone at the end of the statement. It can be had
    // only if the failed attempt kept no hold on the data folder.
    EXPECT_TRUE(FolderLock::take(data())) << "the data folder is still held";
}

TEST_F(DataFolders, ABadCookieStoreIsMovedAsideWithItsCompanionsAndTheRestStays)
{
    const fs::path folder = data();
    const fs::path store = folder / "cookies.sqlite";
    // A file that is no database, and one whose header is sound with a b-tree page below it damaged.
    const std::vector<std::function<void()>> spoils = {
        [&] { write(store, noise(8192, 1)); },
        [&] {
            sound_store(store);
            // Opening for both reading and writing keeps the existing content, where writing alone
            // would empty the file. Bytes 4096 to 4159 are overwritten and the first 4096 stay as
            // they were, so looking at the header alone would not find this damage.
            std::fstream file(store, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(4096);
            file << std::string(64, '\xa5');
        },
    };
    for (const auto& spoil : spoils) {
        fs::remove_all(m_root / "share" / "quendal");
        spoil();
        // Read before prepare() runs, because the store is no longer at this path afterwards. The
        // copy must match these bytes exactly, damage included.
        const std::string bad = read(store);
        write(folder / "cookies.sqlite-wal", "its log");
        const fs::path site_store = folder / "storage" / "ab12" / "cd34" / "LocalStorage" / "localstorage.sqlite3";
        write(site_store, noise(4096, 2));
        const fs::path salt = folder / "storage" / "salt";
        write(salt, "salt");

        const WebsiteDataPlace place = prepare();
        EXPECT_EQ(place.data, data());
        // Nothing is put in the old store's place, so the path is free for a new one.
        EXPECT_FALSE(fs::exists(store));
        const auto aside = named(folder, "cookies.sqlite.corrupt-");
        // Exactly two: the store and its log. The log has to move along, since SQLite would
        // otherwise find an old "-wal" beside the new store.
        ASSERT_EQ(aside.size(), 2u);
        const std::string name = aside[0];
        EXPECT_EQ(aside[1], name + "-wal");
        // The name carries the time of the run, so its length is compared and not its digits. The
        // folder was emptied at the start of the round, so no number is needed to tell names
        // apart, and one would make the name longer.
        EXPECT_EQ(name.size(), std::string("cookies.sqlite.corrupt-YYYYMMDD-HHMMSS").size()) << name;
        EXPECT_EQ(read(folder / name), bad);
        EXPECT_EQ(read(folder / (name + "-wal")), "its log");
        EXPECT_EQ(read(site_store), noise(4096, 2)) << "the sites' own stores are the engine's to look after";
        EXPECT_EQ(read(salt), "salt");
        EXPECT_EQ(place.notice, "Cookie 文件已损坏，已另存为 " + name + "，并已重新建立（之前的登录已失效）");
        ASSERT_EQ(place.reports.size(), 1u);
        EXPECT_NE(place.reports[0].find("moved aside to " + name), std::string::npos) << place.reports[0];
    }
}

TEST_F(DataFolders, AStoreAnotherProgramHoldsStaysWhereItIsAndOnlyTheReportSaysSo)
{
    const fs::path store = fs::path(data()) / "cookies.sqlite";
    sound_store(store);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &other), SQLITE_OK);
    // An exclusive transaction keeps other connections from reading the store, so its check cannot
    // finish. That says nothing about damage, and moving the file would take it from the program
    // using it.
    test::sql(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE");
    const std::string before = read(store);
    const WebsiteDataPlace place = prepare();
    // Closed only after prepare() has returned, because the lock has to last through the whole
    // check.
    sqlite3_close(other);
    // The folder is still used for saving. A store that could not be checked is no reason to keep
    // the data in memory.
    EXPECT_EQ(place.data, data());
    EXPECT_EQ(read(store), before);
    EXPECT_TRUE(named(data(), "cookies.sqlite.corrupt-").empty());
    EXPECT_EQ(place.notice, "");
    ASSERT_EQ(place.reports.size(), 1u);
    EXPECT_NE(place.reports[0].find(store.string() + " could not be checked"), std::string::npos)
        << place.reports[0];
}

TEST_F(DataFolders, ABadStoreFoundAgainNeverOverwritesTheFirstCopy)
{
    const fs::path folder = data();
    // The rounds are quick enough to fall within one second as a rule, so the time alone would
    // give the same name again. The number after the time then keeps the copies apart. Each
    // round's place goes at the end of the loop body, which frees the folders for the next.
    for (unsigned round = 1; round <= 3; ++round) {
        write(folder / "cookies.sqlite", noise(1000, round));
        const WebsiteDataPlace place = prepare();
        ASSERT_EQ(place.data, data());
    }
    const auto aside = named(folder, "cookies.sqlite.corrupt-");
    ASSERT_EQ(aside.size(), 3u);
    std::vector<std::string> kept;
    for (const std::string& name : aside)
        kept.push_back(read(folder / name));
    // Contents are compared as sorted lists, so the test does not depend on which name each
    // round's copy got or on the clock passing into a new second between rounds.
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> written = {noise(1000, 1), noise(1000, 2), noise(1000, 3)};
    std::sort(written.begin(), written.end());
    EXPECT_EQ(kept, written);
}

TEST_F(DataFolders, AStoreThatIsNoPlainFileIsMovedAsideWhole)
{
    const fs::path folder = data();
    // The write makes "cookies.sqlite" a folder with a file in it. It is renamed with its content
    // and not deleted, because what is inside may matter to the user.
    write(folder / "cookies.sqlite" / "inside", "the user's own");
    const WebsiteDataPlace place = prepare();
    EXPECT_EQ(place.data, data());
    EXPECT_FALSE(fs::exists(folder / "cookies.sqlite"));
    const auto aside = named(folder, "cookies.sqlite.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read(folder / aside[0] / "inside"), "the user's own");
}

// Losing this store costs the user no login, so the move is told in a report and the notice stays
// empty. With a bad cookie store the notice is filled in too.
TEST_F(DataFolders, AnUnnoticedStoreIsRecoveredWithoutTroublingTheUser)
{
    write(fs::path(cache()) / "hsts-storage.sqlite", noise(5000, 3));
    const WebsiteDataPlace place = prepare();
    EXPECT_EQ(place.cache, cache());
    EXPECT_EQ(named(cache(), "hsts-storage.sqlite.corrupt-").size(), 1u);
    EXPECT_EQ(place.reports.size(), 1u);
    EXPECT_EQ(place.notice, "");
}

TEST_F(DataFolders, SoundStoresAreLeftAlone)
{
    const fs::path folder = data();
    const fs::path stores[] = {folder / "cookies.sqlite", fs::path(cache()) / "hsts-storage.sqlite"};
    // Two kinds of sound store: a real database, and an empty file, which SQLite takes as a new
    // database with nothing in it. A file of no bytes must not count as damaged.
    const std::vector<std::function<void(const fs::path&)>> makes = {
        sound_store, [](const fs::path& path) { write(path, ""); }};
    for (const auto& make : makes) {
        for (const fs::path& store : stores) {
            // In the second round the database from the first is still there, and it is cleared
            // away before the next kind is made.
            fs::remove(store);
            make(store);
        }
        const auto before = listing();
        const WebsiteDataPlace place = prepare();
        EXPECT_EQ(place.notice, "");
        // GoogleTest evaluates what follows the << only when the expectation fails, so reports[0]
        // is not touched while the list is empty.
        EXPECT_TRUE(place.reports.empty()) << place.reports[0];
        auto after = listing();
        // The lock files are the one allowed change. In the first round they are missing from
        // "before", in the second they are left over from the first, so they are taken out of both
        // listings. Erasing a missing key does nothing.
        after.erase((folder / "quendal.lock").string());
        after.erase((fs::path(cache()) / "quendal.lock").string());
        auto expected = before;
        expected.erase((folder / "quendal.lock").string());
        expected.erase((fs::path(cache()) / "quendal.lock").string());
        EXPECT_EQ(after, expected);
    }
}

} // namespace
} // namespace quendal::gtk
