// Main documents too large for a view: refused when their length is announced, and the error page in their place.
#include "platform/document_limit.h"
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

} // namespace quendal::gtk
