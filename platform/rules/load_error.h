// The program's own page for a load that failed: what went wrong in plain words, and when it is tried again.
#pragma once

#include "platform/gtk_web/resources/web_resources.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace quendal::platform {

// What the user can tell apart and act on; the engine's many error codes fall into these.
enum class LoadFailure {
    HostNotFound,
    ConnectionRefused,
    ConnectionReset,
    ProxyRefused,
    TimedOut,
    Certificate,
    ProcessGone,
    Unresponsive, // the page's process stopped answering and was ended
    TooLarge,     // the document is larger than a view may take in
    Other,
};

struct LoadFailureText {
    std::string_view headline;
    std::string_view advice;
};

inline LoadFailureText load_failure_text(LoadFailure failure)
{
    switch (failure) {
    case LoadFailure::HostNotFound:
        return {"找不到该网站", "无法找到这个网址的服务器。请检查网址是否正确，以及网络是否已连接。"};
    case LoadFailure::ConnectionRefused:
        return {"网站拒绝了连接", "该网站的服务器拒绝连接。它可能暂时不可用，请稍后再试。"};
    case LoadFailure::ConnectionReset:
        return {"连接被中断", "与该网站的连接在加载时被中断。请检查网络后重新加载。"};
    case LoadFailure::ProxyRefused:
        return {"无法连接到代理服务器", "代理服务器拒绝了连接。请检查代理设置和网络连接。"};
    case LoadFailure::TimedOut:
        return {"连接超时", "该网站的服务器响应时间过长。网络可能较慢或已断开，请稍后再试。"};
    case LoadFailure::Certificate:
        return {"连接不安全", "该网站的安全证书有问题，页面已停止加载，以保护您的信息。"};
    case LoadFailure::ProcessGone:
        return {"页面反复出错", "显示此页面的进程多次意外退出，页面已停止加载。"};
    case LoadFailure::Unresponsive:
        return {"页面无响应", "这个页面很久没有响应，已被停止，以免占用电脑。"};
    case LoadFailure::TooLarge:
        return {"页面过大", "这个页面的文件太大，没有载入，以免占满电脑的内存。"};
    case LoadFailure::Other:
        break;
    }
    return {"无法打开此页面", "加载页面时出现问题。请检查网络后重新加载。"};
}

// Text placed into HTML, both as content and inside a quoted attribute.
inline std::string html_escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// The template with its notes to the reader (comments) left out, and of its buttons, each between
// <!--button NAME--> and <!--end-->, only the one named `kept` (none when it is empty), without its marks.
inline std::string page_without_notes(std::string_view page, std::string_view kept)
{
    constexpr std::string_view open = "<!--", close = "-->", button = "button ", end = "<!--end-->";
    std::string out;
    out.reserve(page.size());
    std::size_t at = 0;
    for (std::size_t note = page.find(open); note != std::string_view::npos; note = page.find(open, at)) {
        out.append(page.substr(at, note - at));
        const std::size_t after = page.find(close, note + open.size());
        if (after == std::string_view::npos)
            return out; // an unclosed note runs to the end
        const std::string_view text = page.substr(note + open.size(), after - note - open.size());
        at = after + close.size();
        if (!text.starts_with(button))
            continue;
        const std::size_t last = page.find(end, at);
        if (text.substr(button.size()) == kept && !kept.empty())
            out.append(page.substr(at, last - at));
        at = last == std::string_view::npos ? page.size() : last + end.size();
    }
    out.append(page.substr(std::min(at, page.size())));
    return out;
}

// The program's own page (platform/gtk_web/resources/error_page.html) for a failure at an address: each
// {{name}} of the template replaced by its text, escaped, and only the button that tries this failure
// again kept. A page too large to take in has nothing to try. An ended page is loaded afresh at its
// address without the fragment: the engine's reload of a page that stands in for an ended one loads
// nothing, and going to the same address with its fragment would only scroll.
inline std::string load_failure_page(LoadFailure failure, std::string_view address)
{
    const LoadFailureText text = load_failure_text(failure);
    const bool ended = failure == LoadFailure::Unresponsive;
    const std::string_view kept = failure == LoadFailure::TooLarge ? "" : ended ? "replace" : "reload";
    const std::string_view again = ended ? address.substr(0, address.find('#')) : address;
    const std::pair<std::string_view, std::string_view> values[] = {
        {"{{headline}}", text.headline}, {"{{advice}}", text.advice}, {"{{address}}", address}, {"{{again}}", again}};
    const std::string page = page_without_notes(web_resource(WebResource::ErrorPage), kept);
    std::string out;
    out.reserve(page.size() + 2 * address.size());
    std::size_t at = 0;
    for (std::size_t name = page.find("{{"); name != std::string::npos; name = page.find("{{", at)) {
        out.append(page, at, name - at);
        at = name;
        for (const auto& [placeholder, value] : values) {
            if (std::string_view(page).substr(name).starts_with(placeholder)) {
                out += html_escaped(value);
                at = name + placeholder.size();
                break;
            }
        }
        if (at == name) { // not one of the names: left as it is
            out += "{{";
            at += 2;
        }
    }
    out.append(page, at);
    return out;
}

// Whether a view shows the error page for its address, and so retries by itself when the network comes
// back. Any other page the view moves to ends it: the user has gone on, and a retry would take them back.
// A bad certificate, a page that keeps killing its process, hangs or is too large is not the network's
// doing: those wait for the user's button.
class FailedLoad {
public:
    void failed(std::string address, LoadFailure failure)
    {
        m_address = std::move(address);
        m_retry = failure != LoadFailure::Certificate && failure != LoadFailure::ProcessGone &&
                  failure != LoadFailure::Unresponsive && failure != LoadFailure::TooLarge;
    }
    // A document other than the error page took the view.
    void moved_on() { m_retry = false; }
    // The network came back: the address to load again, or empty when there is nothing to retry.
    std::string network_back() const { return m_retry ? m_address : std::string{}; }

private:
    std::string m_address;
    bool m_retry = false;
};

} // namespace quendal::platform
