// A failed load shows the program's own page instead of the engine's line, and tries again by itself once
// the desktop says the network is back.
#include "platform/gtk_web/view_part.h"

#include <utility>

namespace quendal::gtk {
namespace {

// Through a proxy the engine only ever connects to the proxy: a refusal, or a name that does not resolve,
// is then the proxy's, whatever the page's own server would have said.
bool goes_through_proxy(const char* address)
{
    GProxyResolver* resolver = g_proxy_resolver_get_default();
    if (!resolver || !address)
        return false;
    g_auto(GStrv) proxies = g_proxy_resolver_lookup(resolver, address, nullptr, nullptr);
    return proxies && proxies[0] && g_strcmp0(proxies[0], "direct://") != 0;
}

platform::LoadFailure failure_of(const GError* error, const char* address, bool tls)
{
    using platform::LoadFailure;
    if (tls || error->domain == G_TLS_ERROR)
        return LoadFailure::Certificate;
    if (error->domain == G_RESOLVER_ERROR)
        return goes_through_proxy(address) ? LoadFailure::ProxyRefused : LoadFailure::HostNotFound;
    if (error->domain != G_IO_ERROR)
        return LoadFailure::Other;
    switch (error->code) {
    case G_IO_ERROR_HOST_NOT_FOUND:
        return goes_through_proxy(address) ? LoadFailure::ProxyRefused : LoadFailure::HostNotFound;
    case G_IO_ERROR_CONNECTION_REFUSED:
        return goes_through_proxy(address) ? LoadFailure::ProxyRefused : LoadFailure::ConnectionRefused;
    case G_IO_ERROR_PROXY_FAILED:
    case G_IO_ERROR_PROXY_AUTH_FAILED:
    case G_IO_ERROR_PROXY_NEED_AUTH:
    case G_IO_ERROR_PROXY_NOT_ALLOWED:
        return LoadFailure::ProxyRefused;
    case G_IO_ERROR_CONNECTION_CLOSED:
    case G_IO_ERROR_NOT_CONNECTED:
        return LoadFailure::ConnectionReset;
    case G_IO_ERROR_TIMED_OUT:
        return LoadFailure::TimedOut;
    default:
        return LoadFailure::Other;
    }
}

// Failures that are not the network's keep the engine's own handling: a navigation that was cancelled or
// refused (by the user going elsewhere, by a download, by our own rules) has nothing to retry.
bool is_network_failure(const GError* error)
{
    if (error->domain == G_IO_ERROR)
        return error->code != G_IO_ERROR_CANCELLED;
    if (error->domain == G_RESOLVER_ERROR || error->domain == G_TLS_ERROR)
        return true;
    return error->domain == WEBKIT_NETWORK_ERROR &&
           (error->code == WEBKIT_NETWORK_ERROR_FAILED || error->code == WEBKIT_NETWORK_ERROR_TRANSPORT);
}

// The program's own page in place of the engine's line, trying the failed address again when the
// network comes back, and what a page whose process keeps ending shows.
class ErrorPart final : public ViewPart {
public:
    explicit ErrorPart(ViewContext& context) : m_context(context)
    {
        m_connections.push_back(SignalConnection::connect(context.view(), "load-failed-with-tls-errors",
                                                          G_CALLBACK(on_load_failed_with_tls), this));
        // Only this signal says the network came back: some of the desktop's monitors emit no "network-changed".
        m_connections.push_back(SignalConnection::connect(g_network_monitor_get_default(), "notify::network-available",
                                                          G_CALLBACK(on_network_changed), this));
    }

    // Any document but our error page means the user has moved on: nothing to retry any more.
    void load_moved(platform::LoadEvent event) override
    {
        if (event == platform::LoadEvent::Committed && !std::exchange(m_error_page_loading, false))
            m_failed.moved_on();
    }

    bool show_failure(const GError* error, const char* address) override
    {
        const bool tls = std::exchange(m_tls_failed, false);
        if (!error || !address || !*address || !(tls || is_network_failure(error)))
            return false;
        error_page_wanted(failure_of(error, address, tls), address);
        return true;
    }

    void error_page_wanted(platform::LoadFailure failure, const std::string& address) override
    {
        m_failed.failed(address, failure);
        m_error_page_loading = true;
        // The failed address stays the page's: the engine's reload and the history then retry it.
        webkit_web_view_load_alternate_html(m_context.view(), platform::load_failure_page(failure, address).c_str(),
                                            address.c_str(), address.c_str());
    }

    std::optional<platform::CrashPolicy::Action> crash_verdict() override
    {
        return m_crashes.on_crash(g_get_monotonic_time());
    }

private:
    // Only marks the failure that follows as the certificate's; the load fails as it would.
    static gboolean on_load_failed_with_tls(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags,
                                            gpointer self)
    {
        static_cast<ErrorPart*>(self)->m_tls_failed = true;
        return FALSE;
    }

    // Each view decides for itself, hidden or not: the one that shows its error page retries its own address.
    static void on_network_changed(GNetworkMonitor* monitor, GParamSpec*, gpointer self)
    {
        auto* part = static_cast<ErrorPart*>(self);
        if (!g_network_monitor_get_network_available(monitor))
            return;
        const std::string address = part->m_failed.network_back();
        if (!address.empty())
            webkit_web_view_load_uri(part->m_context.view(), address.c_str());
    }

    ViewContext& m_context;
    platform::FailedLoad m_failed;
    platform::CrashPolicy m_crashes;
    bool m_error_page_loading = false; // the next commit is our error page, not the user moving on
    bool m_tls_failed = false;         // the failure being reported is the certificate's
    std::vector<SignalConnection> m_connections;
};

} // namespace

std::unique_ptr<ViewPart> make_error_part(ViewContext& context)
{
    return std::make_unique<ErrorPart>(context);
}

} // namespace quendal::gtk
