// Main documents too large for a view: refused when their length is announced, cut off with the network
// process when they come without one, and the error page in their place.
#include "platform/rules/document_limit.h"
#include "platform/gtk_web/web_view.h"

namespace quendal::gtk {

bool ViewController::too_large(WebKitResponsePolicyDecision* decision)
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

void ViewController::on_show_too_large(gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    controller->show_error_page(platform::LoadFailure::TooLarge, controller->m_too_large_address);
}

// The engine counts no bytes of a document for us (its resource's "received-data" is never emitted), but
// its main resource says when it is whole.
void ViewController::follow_main_document(WebKitLoadEvent event)
{
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        m_main_document_whole.disconnect();
        m_network_cuts.load_started();
        break;
    case WEBKIT_LOAD_COMMITTED: {
        WebKitWebResource* resource = webkit_web_view_get_main_resource(m_view.get());
        WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
        using Length = platform::NetworkCuts::Length;
        m_network_cuts.committed(response && webkit_uri_response_get_content_length(response) > 0 ? Length::Announced
                                                                                                  : Length::Unknown);
        if (resource)
            m_main_document_whole =
                SignalConnection::connect(resource, "finished", G_CALLBACK(on_main_document_whole), this);
        break;
    }
    case WEBKIT_LOAD_FINISHED:
        m_main_document_whole.disconnect();
        m_network_cuts.load_finished();
        break;
    case WEBKIT_LOAD_REDIRECTED:
        break;
    }
}

void ViewController::on_main_document_whole(WebKitWebResource*, gpointer self)
{
    auto* controller = static_cast<ViewController*>(self);
    controller->m_network_cuts.document_whole();
    controller->m_main_document_whole.disconnect();
}

void ViewController::network_process_ended()
{
    // The page's process would go on taking in what it has of the document, hung meanwhile, and holds
    // a good part of it: it is ended too, with our page in its place.
    if (m_network_cuts.network_ended() == platform::NetworkCuts::Verdict::Blamed)
        end_page(platform::LoadFailure::TooLarge);
}

} // namespace quendal::gtk
