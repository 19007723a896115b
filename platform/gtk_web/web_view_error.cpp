// A failed load shows the program's own page instead of the engine's line, and tries again by itself once
// the desktop says the network is back.
#include "platform/gtk_web/web_view.h"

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

// A load that stopped for a reason of its own, rather than being cancelled or refused on purpose.
bool cut_short(const GError* error)
{
    if (!error || error->domain == WEBKIT_POLICY_ERROR)
        return false;
    if (error->domain == G_IO_ERROR)
        return error->code != G_IO_ERROR_CANCELLED;
    return error->domain != WEBKIT_NETWORK_ERROR || error->code != WEBKIT_NETWORK_ERROR_CANCELLED;
}

} // namespace

gboolean ViewController::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* address, GError* error,
                                        gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    // 1. A failure is the first request's answer too: the next view goes now.
    if (controller->m_starts)
        controller->m_starts->through(*controller);
    // 2. A load that the end of the network process cut is loaded again, once.
    const bool tls = std::exchange(controller->m_tls_failed, false);
    using AfterFailure = platform::NetworkCuts::AfterFailure;
    switch (cut_short(error) ? controller->m_network_cuts.load_failed() : AfterFailure::AsUsual) {
    case AfterFailure::AsUsual:
        break;
    case AfterFailure::Reload:
        if (address && *address) {
            webkit_web_view_load_uri(controller->m_view.get(), address);
            return TRUE;
        }
        break;
    case AfterFailure::TooLarge:
        controller->show_error_page(platform::LoadFailure::TooLarge, address && *address ? address : "about:blank");
        return TRUE;
    }
    // 3. The program's own page in place of the engine's line.
    if (!error || !address || !*address || !(tls || is_network_failure(error)))
        return FALSE;
    controller->show_error_page(failure_of(error, address, tls), address);
    return TRUE;
}

// Only marks the failure that follows as the certificate's; the load fails as it would.
gboolean ViewController::on_load_failed_with_tls(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags,
                                                 gpointer self)
{
    static_cast<ViewController*>(self)->m_tls_failed = true;
    return FALSE;
}

void ViewController::show_error_page(platform::LoadFailure failure, const std::string& address)
{
    m_failed.failed(address, failure);
    m_error_page_loading = true;
    // The failed address stays the page's: the engine's reload and the history then retry it.
    webkit_web_view_load_alternate_html(m_view.get(), platform::load_failure_page(failure, address).c_str(),
                                        address.c_str(), address.c_str());
}

// Each view decides for itself, hidden or not: the one that shows its error page retries its own address.
void ViewController::on_network_changed(GNetworkMonitor* monitor, GParamSpec*, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    if (!g_network_monitor_get_network_available(monitor))
        return;
    const std::string address = controller->m_failed.network_back();
    if (!address.empty())
        webkit_web_view_load_uri(controller->m_view.get(), address.c_str());
}

} // namespace quendal::gtk
