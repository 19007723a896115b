// Which processes the program ends at exit, from the process table.
#include "platform/rules/process_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quendal::platform {
namespace {

// A line as the kernel writes it, with the start time in field 22.
std::string stat_line(int pid, const std::string& name, int parent, unsigned long long start)
{
    // The name is field 2, the state field 3 and the parent field 4. The seventeen fixed numbers
    // after it fill fields 5 to 21, so adding or removing one would shift the start time out of
    // field 22.
    return std::to_string(pid) + " (" + name + ") S " + std::to_string(parent) +
           " 7 7 0 -1 4194560 100 0 0 0 12 3 0 0 20 0 4 0 " + std::to_string(start) +
           " 1000 200 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 0 17 3 0 0 0 0 0\n";
}

// A name may itself hold spaces and brackets, so it ends at the last ")" of the line. With "x) S 1
// (y", stopping at the first one would give parent 1 instead of 17.
TEST(ProcessStat, ReadsWhoAProcessIsEvenWithAHostileName)
{
    for (const char* name : {"WebKitWebProces", "a b", "x) S 1 (y", ")", ""}) {
        const auto entry = parse_process_stat(stat_line(4242, name, 17, 987654321ULL));
        ASSERT_TRUE(entry) << name;
        EXPECT_EQ(entry->pid, 4242) << name;
        EXPECT_EQ(entry->name, name);
        EXPECT_EQ(entry->parent, 17) << name;
        EXPECT_EQ(entry->start, 987654321ULL) << name;
    }
}

TEST(ProcessStat, TellsAnEndedProcessFromARunningOne)
{
    for (const char state : {'S', 'R', 'T', 'Z', 'X'}) {
        // The name carries a decoy state Z, so a parser that stops at the first bracket would
        // report Z for each state tried.
        std::string line = stat_line(31, "x) Z 1 (", 30, 77);
        // The state stands two characters past the last bracket, after one space.
        line[line.rfind(')') + 2] = state;
        StatFields fields;
        ASSERT_TRUE(parse_stat_fields(line, fields)) << state;
        EXPECT_EQ(fields.state, state);
        EXPECT_EQ(fields.start, 77ULL);
    }
}

// Refused are an empty text, a line without brackets, a line cut off, one whose pid is no number
// and one with a word as parent. The cut at 60 characters falls just after field 21, so only the
// start time and what follows are lacking.
TEST(ProcessStat, RefusesWhatIsNotAWholeLine)
{
    const std::string whole = stat_line(12, "bwrap", 11, 5000);
    for (const std::string& text : {std::string(), std::string("12 bwrap S 11"), whole.substr(0, 60),
                                   std::string("x") + whole, std::string("12 (bwrap) S eleven") + whole.substr(17)})
        EXPECT_FALSE(parse_process_stat(text)) << text;
}

struct TreeCase {
    std::string name;
    std::vector<ProcessEntry> table;
    // Must be written in ascending order, because the result is sorted before the comparison.
    std::vector<int> ended;
};

// Taken are the engine's helpers started directly by the program, and whatever descends from them.
// A known name is not enough: process 302 is a WebKitWebProces, but it hangs below a browser, so
// it stays.
TEST(EngineProcesses, TheEnginesHelpersAndAllTheyStartedNothingElse)
{
    constexpr int program = 100;
    // In the last table 201 is its own parent and so never leads back to the program. It is left
    // out, and the walk must still come to an end.
    const std::vector<TreeCase> cases = {
        {"nothing started", {{program, 1, "quendal", 1}}, {}},
        {"sandboxed web process, network process and bus proxy",
         {{program, 1, "quendal", 1},
          {200, program, "bwrap", 2},
          {201, 200, "bwrap", 3},
          {202, 201, "WebKitWebProces", 4},
          {203, 202, "gst-plugin-scan", 5},
          {210, program, "WebKitNetworkPr", 6},
          {220, program, "xdg-dbus-proxy", 7}},
         {200, 201, 202, 203, 210, 220}},
        {"a browser the open action launched is the user's, and so is its own engine",
         {{program, 1, "quendal", 1},
          {210, program, "WebKitNetworkPr", 2},
          {300, program, "gio-launch-desk", 3},
          {301, 300, "browser", 4},
          {302, 301, "WebKitWebProces", 5},
          {310, program, "browser", 6},
          {311, 310, "bwrap", 7}},
         {210}},
        {"another program's engine and the program's own parent",
         {{1, 0, "init", 1},
          {50, 1, "bash", 2},
          {program, 50, "quendal", 3},
          {500, 50, "other", 4},
          {501, 500, "WebKitWebProces", 5},
          {502, 1, "bwrap", 6}},
         {}},
        {"a table in which a process names itself as its parent",
         {{program, 1, "quendal", 1}, {200, program, "bwrap", 2}, {201, 201, "bwrap", 3}, {202, 200, "WebKitWebProces", 4}},
         {200, 202}},
    };
    for (const TreeCase& c : cases) {
        std::vector<int> got;
        for (const ProcessEntry& entry : engine_processes(c.table, program)) {
            got.push_back(entry.pid);
            const auto same = std::find_if(c.table.begin(), c.table.end(),
                                           [&](const ProcessEntry& e) { return e.pid == entry.pid; });
            // Has to stop the test here, as the next line dereferences the iterator.
            ASSERT_NE(same, c.table.end());
            EXPECT_EQ(entry.start, same->start) << c.name << ": the start time tells a reused pid apart";
        }
        // The order in which the processes are returned is not part of what is tested.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.ended) << c.name;
    }
}

} // namespace
} // namespace quendal::platform
