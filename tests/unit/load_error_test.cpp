// The error page's words and markup, and which failed views retry when the network comes back.
#include "platform/rules/load_error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quendal::platform {
namespace {

// Checks what a failed load leads to: the words for each kind of failure, the error page built
// around them, and the address to retry when the network returns. load_failure_text() gives a
// headline and advice, load_failure_page() sets them into a template with the address and at most
// one button, and FailedLoad remembers the failure of one view. The page tests search the finished
// markup for exact pieces, so a change of quotes or attribute order in the template shows up here.
// This list drives the loops over failures, so a kind missing from it goes unchecked there.
const std::vector<LoadFailure> all_failures = {
    LoadFailure::HostNotFound, LoadFailure::ConnectionRefused, LoadFailure::ConnectionReset,
    LoadFailure::ProxyRefused, LoadFailure::TimedOut,          LoadFailure::Certificate,
    LoadFailure::ProcessGone,  LoadFailure::Unresponsive,      LoadFailure::TooLarge,
    LoadFailure::Other,
};

struct TextCase {
    LoadFailure failure;
    std::string headline;
    // A fragment and not the whole sentence, so the wording around it can change without touching
    // the test.
    std::string advice_mentions; // the part of the advice that tells this failure apart
};

TEST(LoadFailureText, EachFailureSaysWhatWentWrongInItsOwnWords)
{
    const std::vector<TextCase> cases = {
        {LoadFailure::HostNotFound, "找不到该网站", "网址是否正确"},
        {LoadFailure::ConnectionRefused, "网站拒绝了连接", "拒绝连接"},
        {LoadFailure::ConnectionReset, "连接被中断", "中断"},
        {LoadFailure::ProxyRefused, "无法连接到代理服务器", "代理设置"},
        {LoadFailure::TimedOut, "连接超时", "响应时间过长"},
        {LoadFailure::Certificate, "连接不安全", "安全证书"},
        {LoadFailure::ProcessGone, "页面反复出错", "意外退出"},
        {LoadFailure::Unresponsive, "页面无响应", "没有响应"},
        {LoadFailure::TooLarge, "页面过大", "太大"},
        {LoadFailure::Other, "无法打开此页面", "重新加载"},
    };
    // A set folds equal headlines into one. Ten failures must leave ten entries, so a repeated
    // headline or a case missing from the table makes the count fall short.
    std::set<std::string> headlines;
    for (const auto& c : cases) {
        const LoadFailureText text = load_failure_text(c.failure);
        EXPECT_EQ(text.headline, c.headline);
        EXPECT_NE(std::string(text.advice).find(c.advice_mentions), std::string::npos) << c.headline;
        headlines.insert(std::string(text.headline));
    }
    EXPECT_EQ(headlines.size(), all_failures.size()) << "two failures read the same";
}

TEST(LoadFailurePage, NamesTheFailureAndTheAddressAndOffersTheButton)
{
    for (LoadFailure failure : all_failures) {
        if (failure == LoadFailure::TooLarge)
            continue; // nothing to try again: below
        // The address has no character that needs escaping, so it can be looked for as it stands.
        const std::string page = load_failure_page(failure, "http://example.test/a?b=1");
        const auto headline = std::string(load_failure_text(failure).headline);
        EXPECT_NE(page.find("<title>" + headline + "</title>"), std::string::npos) << headline;
        EXPECT_NE(page.find("<h1 id='headline'>" + headline + "</h1>"), std::string::npos) << headline;
        EXPECT_NE(page.find("http://example.test/a?b=1"), std::string::npos) << headline;
        // Stops after autofocus because the rest of the tag depends on the failure; the next test
        // compares it in full.
        EXPECT_NE(page.find("<button id='reload' autofocus"), std::string::npos) << headline;
        EXPECT_NE(page.find(">重新加载</button>"), std::string::npos) << headline;
        EXPECT_NE(page.find("<meta charset='utf-8'>"), std::string::npos) << headline;
    }
}

TEST(LoadFailurePage, EachButtonTriesTheWayThatWorksForItsFailure)
{
    // The part after the # is what tells the two kinds of button apart.
    const std::string address = "http://v.test/player/1/?to=38#fr=0005";
    struct Case {
        LoadFailure failure;
        std::string button; // empty: none
    };
    // A refused connection is retried by reloading, with the address kept whole. An unresponsive
    // page gets its address without the fragment and a replace: moving to an address that differs
    // only in its fragment stays within the document, so it would load nothing. A page that is too
    // large has no button, as the same page would be too large again.
    const std::vector<Case> cases = {
        {LoadFailure::ConnectionRefused,
         "<button id='reload' autofocus data-address='" + address + "' onclick='location.reload()'>重新加载</button>"},
        {LoadFailure::Unresponsive, "<button id='reload' autofocus data-address='http://v.test/player/1/?to=38'"
                                    " onclick='location.replace(this.dataset.address)'>重新加载</button>"},
        {LoadFailure::TooLarge, ""},
    };
    for (const auto& c : cases) {
        const std::string page = load_failure_page(c.failure, address);
        // An empty string would be found in any page, so the case without a button needs a check
        // of its own.
        if (c.button.empty())
            EXPECT_EQ(page.find("<button"), std::string::npos) << page;
        else
            EXPECT_NE(page.find(c.button), std::string::npos) << page;
    }
}

// The page comes from a template with notes for its reader and a button for each way of trying again.
TEST(LoadFailurePage, KeepsNoneOfTheTemplatesNotesNamesOrOtherButtons)
{
    for (LoadFailure failure : all_failures) {
        const std::string page = load_failure_page(failure, "http://example.test/");
        const auto headline = std::string(load_failure_text(failure).headline);
        // Double braces mark the template's names, so none may be left once they are filled in.
        // This address holds none itself, unlike one further down.
        EXPECT_EQ(page.find("{{"), std::string::npos) << headline;
        EXPECT_EQ(page.find("<!--"), std::string::npos) << headline;
        EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << headline;
        std::size_t buttons = 0;
        // Starting one past the last match finds the next button without counting the same one
        // twice.
        for (std::size_t at = page.find("<button"); at != std::string::npos; at = page.find("<button", at + 1))
            ++buttons;
        EXPECT_EQ(buttons, failure == LoadFailure::TooLarge ? 0u : 1u) << headline;
    }
}

TEST(LoadFailurePage, FetchesNothingFromOutside)
{
    const std::string page = load_failure_page(LoadFailure::ConnectionRefused, "http://example.test/");
    // These are the usual ways for markup and styles to pull in a resource. The failed address
    // does not trip them, as it appears only as text and in a data attribute.
    for (const char* fetch : {"src=", "href=", "url(", "@import", "<link"})
        EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
}

TEST(LoadFailurePage, AnAddressCannotBreakOutOfItsText)
{
    struct Case {
        std::string address;
        std::string shown;
    };
    // Each character is escaped exactly once. If the ampersand were handled after the angle
    // brackets, their own escapes would be escaped again and the user would see the codes. Braces
    // stay as they are, which is harmless as long as the filled-in text is not scanned for names a
    // second time.
    const std::vector<Case> cases = {
        {"http://x.test/<script>alert(1)</script>", "http://x.test/&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"http://x.test/?a=1&b=2", "http://x.test/?a=1&amp;b=2"},
        {"http://x.test/'\"", "http://x.test/&#39;&quot;"},
        // Filled in once: what an address holds is never read as the template's own.
        {"http://x.test/{{advice}}<!--button reload-->", "http://x.test/{{advice}}&lt;!--button reload--&gt;"},
    };
    for (const auto& c : cases) {
        const std::string page = load_failure_page(LoadFailure::HostNotFound, c.address);
        // The whole paragraph is compared, so the address must end where its element ends.
        EXPECT_NE(page.find("<p class='address' id='address'>" + c.shown + "</p>"), std::string::npos) << c.address;
        // Looks through the entire page, which covers the address in the button's attribute too.
        EXPECT_EQ(page.find("<script>"), std::string::npos) << c.address;
    }
}

TEST(FailedLoad, RetriesOnlyWhatTheNetworkCanMend)
{
    struct Case {
        LoadFailure failure;
        bool retries;
    };
    // Failures of the connection are retried, and so is Other, where the cause is not known. A
    // certificate, a crashed or silent page and an oversized one would fail the same way on any
    // network.
    const std::vector<Case> cases = {
        {LoadFailure::HostNotFound, true},  {LoadFailure::ConnectionRefused, true},
        {LoadFailure::ConnectionReset, true}, {LoadFailure::ProxyRefused, true},
        {LoadFailure::TimedOut, true},      {LoadFailure::Other, true},
        {LoadFailure::Certificate, false},  {LoadFailure::ProcessGone, false},
        {LoadFailure::Unresponsive, false}, {LoadFailure::TooLarge, false},
    };
    for (const auto& c : cases) {
        FailedLoad failed;
        failed.failed("http://a.test/", c.failure);
        // An empty string means that there is nothing to retry; otherwise it is the address to
        // load again.
        EXPECT_EQ(failed.network_back(), c.retries ? "http://a.test/" : "") << load_failure_text(c.failure).headline;
    }
}

TEST(FailedLoad, APageTheUserMovedOnToIsLeftAlone)
{
    FailedLoad failed;
    EXPECT_EQ(failed.network_back(), "") << "a view that never failed";
    failed.failed("http://a.test/", LoadFailure::ConnectionRefused);
    // Forgets the failure, so that a returning network does not pull the user back to a page
    // already left.
    failed.moved_on();
    EXPECT_EQ(failed.network_back(), "");
    // A later failure is the one retried, not the first address.
    failed.failed("http://b.test/", LoadFailure::TimedOut);
    EXPECT_EQ(failed.network_back(), "http://b.test/");
    EXPECT_EQ(failed.network_back(), "http://b.test/") << "the question changes nothing";
}

} // namespace
} // namespace quendal::platform
