// Finding the web-engine module and trying the sandbox: what is found, and what is said when nothing is.
#include "platform/gtk/gtk_web_loader.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <array>
#include <filesystem>
#include <string>

namespace quendal::gtk {
namespace {

// A throw-away install tree: <root>/bin for the program, <root>/lib/quendal for its module.
class LoaderFolders : public testing::Test {
protected:
    void SetUp() override
    {
        g_autofree char* root = g_dir_make_tmp("quendal-loader-XXXXXX", nullptr);
        ASSERT_NE(root, nullptr);
        m_root = root;
        // The lib folder is made beside bin, because the search goes from the program's folder by
        // a relative path.
        g_mkdir_with_parents(path("bin").c_str(), 0700);
        g_mkdir_with_parents(path("lib/quendal").c_str(), 0700);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    std::string path(const std::string& relative) const { return m_root + "/" + relative; }
    std::string bin() const { return path("bin"); }

    // Carries over the bytes and not the file's mode. That is enough for a module, as the dynamic
    // loader needs to read it but does not ask for the execute bit. The helpers return nothing
    // because ASSERT macros work only in void functions.
    void copy(const char* from, const std::string& to) const
    {
        g_autofree char* bytes = nullptr;
        gsize size = 0;
        ASSERT_TRUE(g_file_get_contents(from, &bytes, &size, nullptr)) << from;
        ASSERT_TRUE(g_file_set_contents(to.c_str(), bytes, static_cast<gssize>(size), nullptr)) << to;
    }
    void write(const std::string& to, const std::string& text, int mode = 0600) const
    {
        ASSERT_TRUE(g_file_set_contents(to.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr));
        // The mode is set in a step of its own after the content is written, so a script gets its
        // execute bit whatever the defaults are.
        ASSERT_EQ(g_chmod(to.c_str(), mode), 0);
    }

    WebModule open() const { return open_web_module(bin(), m_folders); }

    // Searched in this order and relative to the program's folder: first beside the program, then
    // in the install tree's module folder.
    const std::array<const char*, 2> m_folders = {".", "../lib/quendal"};
    std::string m_root;
};

TEST_F(LoaderFolders, NoModuleAnywhereNamesEveryFolderLookedIn)
{
    const WebModule module = open();
    EXPECT_EQ(module.entry, nullptr);
    ASSERT_EQ(module.problems.size(), 1u);
    // The second folder is expected as <root>/lib/quendal, without the "bin/.." it was reached by,
    // so the message shows a path the user can follow.
    EXPECT_EQ(module.problems[0], "the web engine module libquendal-web.so was not found in " + bin() + ", " +
                                      path("lib/quendal"));
}

TEST_F(LoaderFolders, AModuleThatDoesNotLoadSaysTheLoadersReason)
{
    write(bin() + "/libquendal-web.so", "not a library\n");
    const WebModule module = open();
    EXPECT_EQ(module.entry, nullptr);
    ASSERT_EQ(module.problems.size(), 1u) << "a broken module is not also 'not found'";
    // The path comes only from the dynamic loader's own message.
    EXPECT_NE(module.problems[0].find(bin() + "/libquendal-web.so"), std::string::npos) << module.problems[0];
    // Looking backwards from position 0 can match only at the very start, so this checks what the
    // message begins with.
    EXPECT_EQ(module.problems[0].rfind("the web engine module did not load: ", 0), 0u) << module.problems[0];
}

TEST_F(LoaderFolders, AModuleWithoutTheEntryPointIsNoModule)
{
    // This library does load, so the failure comes one step later, when the entry point is looked
    // up. The message must therefore differ from that of a file that is no library.
    copy(QUENDAL_FAKE_MODULE_WITHOUT_ENTRY, path("lib/quendal/libquendal-web.so"));
    const WebModule module = open();
    EXPECT_EQ(module.entry, nullptr);
    ASSERT_EQ(module.problems.size(), 1u);
    EXPECT_NE(module.problems[0].find(path("lib/quendal/libquendal-web.so")), std::string::npos);
    EXPECT_NE(module.problems[0].find("no entry point quendal_web_engine: "), std::string::npos) << module.problems[0];
    EXPECT_NE(module.problems[0].find("undefined symbol"), std::string::npos) << "the loader's reason is kept";
}

TEST_F(LoaderFolders, ABrokenModuleBesideTheProgramDoesNotHideAGoodOneFurtherOn)
{
    // An empty file can be found but not loaded. The search must go on to the next folder, and
    // once a good module turns up, the earlier failure is dropped from the problems.
    write(bin() + "/libquendal-web.so", "");
    copy(QUENDAL_FAKE_MODULE_WITH_ENTRY, path("lib/quendal/libquendal-web.so"));
    const WebModule module = open();
    EXPECT_NE(module.entry, nullptr);
    EXPECT_TRUE(module.problems.empty()) << module.problems[0];
}

TEST_F(LoaderFolders, TheSandboxIsOffWithAReason)
{
    const std::string failing = path("bin/failing-bwrap");
    // The script prints two lines and ends with code 3. The expected reason holds the code and the
    // first line only, which keeps the message to one line.
    write(failing, "#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\necho more >&2\nexit 3\n",
          0700);
    const std::string working = path("bin/working-bwrap");
    write(working, "#!/bin/sh\nexit 0\n", 0700);
    const std::string not_executable = path("bin/plain-file");
    // The same script as the working one, without the execute bit. It is reported as missing,
    // since a program that cannot be run is of no more use than none.
    write(not_executable, "#!/bin/sh\nexit 0\n", 0600);

    struct Case {
        const char* name;
        std::string bwrap;
        std::string dbus_proxy;
        std::string reason; // empty: the sandbox can run
    };
    // The working script stands in for the proxy too, so each of the first four rows has one thing
    // wrong. The proxy's row has a bwrap that works, which shows that a good bwrap alone is not
    // enough.
    const Case cases[] = {
        {"bwrap missing", path("bin/none"), working, path("bin/none") + " is missing"},
        {"bwrap not executable", not_executable, working, not_executable + " is missing"},
        {"dbus proxy missing", working, path("bin/none"), path("bin/none") + " is missing"},
        {"trial run fails", failing, working,
         "a trial run of " + failing + " failed: Child process exited with code 3: "
                                      "bwrap: No permissions to create new namespace"},
        {"trial run works", working, working, ""},
    };
    for (const Case& c : cases) {
        const auto reason = sandbox_unavailable(c.bwrap.c_str(), c.dbus_proxy.c_str());
        // No value means that the sandbox can run, and it becomes the empty text used for that in
        // the table.
        EXPECT_EQ(reason.value_or(""), c.reason) << c.name;
    }
}

} // namespace
} // namespace quendal::gtk
