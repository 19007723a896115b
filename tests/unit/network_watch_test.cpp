// The network process's limit, how it is found and read, and what each view does when it is ended.
#include "platform/rules/network_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendal::platform {
namespace {

TEST(NetworkLimit, EndsPastTheLimitAndLooksOftenNearIt)
{
    struct Case {
        std::uint64_t resident;
        bool too_large;
        unsigned next_look_ms;
    };
    const std::vector<Case> cases = {
        {0, false, network_look_ms}, // nothing read
        {90ULL << 20, false, network_look_ms},
        {network_limit_bytes / 2, false, network_look_ms},
        {network_limit_bytes / 2 + 1, false, network_close_look_ms},
        {network_limit_bytes, false, network_close_look_ms},
        {network_limit_bytes + 1, true, network_close_look_ms},
        {5ULL << 30, true, network_close_look_ms},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(network_process_too_large(c.resident), c.too_large) << c.resident;
        EXPECT_EQ(next_network_look_ms(c.resident), c.next_look_ms) << c.resident;
    }
}

TEST(NetworkLimit, ReadsTheResidentPagesOfAStatmLine)
{
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases = {
        {"612345 301234 9876 512 0 400000 0\n", 301234},
        {"0 0 0 0 0 0 0\n", 0},       // a process that has ended and waits to be reaped
        {"4194304 4194303", 4194303}, // cut short after the second field
        {"18446744073709551615 18446744073709551615 0\n", 18446744073709551615ULL},
        {"", std::nullopt},
        {"612345\n", std::nullopt},
        {"612345  301234 0\n", std::nullopt},
        {"612345 30x234 0\n", std::nullopt},
        {"612345 -1 0\n", std::nullopt},
        {"184467440737095516150 1 0\n", std::nullopt}, // past 64 bits
    };
    for (const auto& [text, pages] : cases)
        EXPECT_EQ(statm_resident_pages(text), pages) << text;
}

TEST(NetworkLimit, WatchesOnlyTheProgramsOwnRunningNetworkProcess)
{
    struct Case {
        const char* what;
        StatFields fields;
        bool watched;
    };
    const int program = 4000;
    const std::vector<Case> cases = {
        {"ours", {4100, program, "WebKitNetworkPr", 'S', 7}, true},
        {"ours, busy", {4100, program, "WebKitNetworkPr", 'R', 7}, true},
        {"ours, ended and not yet reaped", {4100, program, "WebKitNetworkPr", 'Z', 7}, false},
        {"ours, dead", {4100, program, "WebKitNetworkPr", 'X', 7}, false},
        {"another program's", {4100, 3999, "WebKitNetworkPr", 'S', 7}, false},
        {"a web process of ours", {4101, program, "WebKitWebProces", 'S', 7}, false},
        {"the sandbox around a helper", {4102, program, "bwrap", 'S', 7}, false},
        {"a name that only starts the same", {4103, program, "WebKitNetwork", 'S', 7}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_network_process(c.fields, program), c.watched) << c.what;
}

// One letter per event of a view's load: 's' started, 'c' committed without a length, 'l' committed with
// one, 'w' the document whole, 'f' the load finished, 'u' the user acted, 'N' the network process ended,
// 'x' the load failed. What the view does: after 'N', '-' unaffected, 'c' cut, 'B' blamed; after 'x',
// '.' as usual, 'R' loads its address again, 'T' shows that the page is too large.
std::string run(const std::string& events)
{
    NetworkCuts cuts;
    std::string got;
    for (char e : events) {
        switch (e) {
        case 's': cuts.load_started(); break;
        case 'c': cuts.committed(NetworkCuts::Length::Unknown); break;
        case 'l': cuts.committed(NetworkCuts::Length::Announced); break;
        case 'w': cuts.document_whole(); break;
        case 'f': cuts.load_finished(); break;
        case 'u': cuts.user_acted(); break;
        case 'N':
            switch (cuts.network_ended()) {
            case NetworkCuts::Verdict::Unaffected: got += '-'; break;
            case NetworkCuts::Verdict::Cut: got += 'c'; break;
            case NetworkCuts::Verdict::Blamed: got += 'B'; break;
            }
            break;
        case 'x':
            switch (cuts.load_failed()) {
            case NetworkCuts::AfterFailure::AsUsual: got += '.'; break;
            case NetworkCuts::AfterFailure::Reload: got += 'R'; break;
            case NetworkCuts::AfterFailure::TooLarge: got += 'T'; break;
            }
            break;
        }
    }
    return got;
}

TEST(NetworkCuts, TheDocumentStillComingWithoutALengthIsBlamedAndNotLoadedAgain)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"scN", "B"},
        {"scNx", "B."},   // its failure, if its process still reports one, is ours already
        {"scNsscN", "BB"}, // loaded again by the user: blamed again, never reloaded by the view
        {"scwN", "c"},    // whole: the page's other resources are loading
        {"slN", "c"},     // an announced length is at most the document limit
        {"scwfN", "-"},
        {"N", "-"},
    };
    for (const auto& [events, expected] : cases)
        EXPECT_EQ(run(events), expected) << events;
}

TEST(NetworkCuts, ALoadCutByTheEndIsLoadedAgainOnceUntilTheUserActs)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"sNx", "cR"},            // asked for, nothing here yet
        {"slNx", "cR"},
        {"scwNx", "cR"},
        {"sNxsNx", "cRcT"},       // cut again on its reload: the culprit after all
        {"sNxsNxsNx", "cRcTcT"},
        {"sNxusNx", "cRcR"},
        {"x", "."},               // failures without an end are the usual ones
        {"sNfsx", "c."},          // the cut load finished after all, and a later one fails
        {"sNsx", "c."},           // the user went elsewhere before the failure came
        {"scwfNsx", "-."},        // nothing in flight at the end
        {"sNxx", "cR."},          // one reload per cut
    };
    for (const auto& [events, expected] : cases)
        EXPECT_EQ(run(events), expected) << events;
}

} // namespace
} // namespace quendal::platform
