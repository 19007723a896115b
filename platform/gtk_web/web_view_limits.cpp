// What a page may take: main documents too large for a view (refused when their length is announced,
// cut off with the network process when they come without one, our page in their place), and a web
// process ended near its memory limit, which is loaded again only once.
#include "platform/rules/document_limit.h"
#include "platform/gtk_web/view_part.h"
#include "platform/rules/engine_facts.h"
#include "platform/rules/memory_kills.h"

#include <utility>

namespace quendal::gtk {
namespace {

class LimitsPart final : public ViewPart, NetworkClient {
public:
    explicit LimitsPart(ViewContext& context)
        : m_context(context), m_near_limit_message(SignalConnection::connect(
                                  context.view(), "user-message-received", G_CALLBACK(on_user_message), this))
    {
        context.shared().network.join(*this);
    }

    ~LimitsPart() override
    {
        m_near_limit_message.disconnect();
        m_main_document_whole.disconnect();
        m_context.shared().network.leave(*this);
    }

    void user_acted() override
    {
        m_memory_kills.user_acted();
        m_network_cuts.user_acted();
    }

    // A main document past the size limit: true when refused, with a page of ours shown instead.
    bool refuse_response(WebKitResponsePolicyDecision* decision) override
    {
        if (!webkit_response_policy_decision_is_main_frame_main_resource(decision) ||
            !webkit_response_policy_decision_is_mime_type_supported(decision))
            return false; // a frame's document has a limit of its own: the web process's memory
        WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
        const char* mime = webkit_uri_response_get_mime_type(response);
        if (!platform::document_too_large(mime ? mime : "", webkit_uri_response_get_content_length(response)))
            return false;
        const char* uri = webkit_uri_response_get_uri(response);
        m_too_large_address = uri && *uri ? uri : "about:blank";
        // Not from inside the engine's decision: the refused load ends first.
        m_show_too_large = Timeout::start(0, on_show_too_large, this);
        return true;
    }

    // Where the main document stands, should the network process be ended now. The engine counts no
    // bytes of a document for us (its resource's "received-data" is never emitted), but its main
    // resource says when it is whole.
    void load_moved(platform::LoadEvent event) override
    {
        switch (event) {
        case platform::LoadEvent::Started:
            m_main_document_whole.disconnect();
            m_network_cuts.load_started();
            break;
        case platform::LoadEvent::Committed: {
            WebKitWebResource* resource = webkit_web_view_get_main_resource(m_context.view());
            WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
            using Length = platform::NetworkCuts::Length;
            m_network_cuts.committed(response && webkit_uri_response_get_content_length(response) > 0
                                         ? Length::Announced
                                         : Length::Unknown);
            if (resource)
                m_main_document_whole =
                    SignalConnection::connect(resource, "finished", G_CALLBACK(on_main_document_whole), this);
            break;
        }
        case platform::LoadEvent::Finished:
            m_main_document_whole.disconnect();
            m_network_cuts.load_finished();
            break;
        case platform::LoadEvent::Redirected:
            break;
        }
    }

    std::optional<platform::NetworkCuts::AfterFailure> after_cut() override { return m_network_cuts.load_failed(); }

    bool ended_near_memory_limit() override { return std::exchange(m_near_memory_limit, false); }
    bool ended_with_document_coming() override { return std::exchange(m_document_coming_near_limit, false); }
    std::optional<bool> reload_after_memory_end() override { return m_memory_kills.reload_after_kill(); }

    void network_process_ended() override
    {
        // The page's process would go on taking in what it has of the document, hung meanwhile, and holds
        // a good part of it: it is ended too, with our page in its place.
        if (m_network_cuts.network_ended() == platform::NetworkCuts::Verdict::Blamed)
            m_context.end_page(platform::LoadFailure::TooLarge);
    }

private:
    static void on_show_too_large(gpointer self)
    {
        auto* part = static_cast<LimitsPart*>(self);
        part->m_context.show_error_page(platform::LoadFailure::TooLarge, part->m_too_large_address);
    }

    static void on_main_document_whole(WebKitWebResource*, gpointer self)
    {
        auto* part = static_cast<LimitsPart*>(self);
        part->m_network_cuts.document_whole();
        part->m_main_document_whole.disconnect();
    }

    // The memory watch in the view's web process says the process is near its limit.
    static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self)
    {
        if (g_strcmp0(webkit_user_message_get_name(message), platform::engine::near_memory_limit_message) != 0)
            return FALSE;
        auto* part = static_cast<LimitsPart*>(self);
        part->m_near_memory_limit = true;
        // Said as the process fills: what is still arriving then is what fills it.
        part->m_document_coming_near_limit = part->m_network_cuts.document_coming();
        return TRUE;
    }

    ViewContext& m_context;
    std::string m_too_large_address;
    Timeout m_show_too_large;
    platform::NetworkCuts m_network_cuts;
    platform::MemoryKills m_memory_kills;
    bool m_near_memory_limit = false; // the view's process said so since it started
    bool m_document_coming_near_limit = false; // and a main document without an announced end was arriving then
    SignalConnection m_near_limit_message;
    SignalConnection m_main_document_whole; // the main resource of the load in flight
};

} // namespace

std::unique_ptr<ViewPart> make_limits_part(ViewContext& context)
{
    return std::make_unique<LimitsPart>(context);
}

} // namespace quendal::gtk
