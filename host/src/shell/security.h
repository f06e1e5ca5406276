// The security boundary in one place: the app:// scheme and its origin, what the web view
// may load or open, and which requests may reach the bridge.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace ozm::shell {

inline constexpr const char* kAppScheme = "app";
inline constexpr const char* kAppOrigin = "app://localhost";
inline constexpr const char* kStartUri = "app://localhost/";

// True when `uri` lies on the app's own origin.
bool is_app_origin_uri(const char* uri);

// The web context: the app scheme (secure, CORS-enabled, never "local"), persistent data
// and cache folders, no other custom schemes.
WebKitWebContext* create_web_context(const std::string& data_dir, const std::string& cache_dir,
                                     WebKitURISchemeRequestCallback handler, gpointer handler_data);

// Opens outside addresses the user clicked with the system's handler.
using OpenOutside = void (*)(const char* uri, gpointer data);

// The web view: refuses every navigation off the app origin (links the user follows go
// to `open_outside`), every new window and every permission request.
WebKitWebView* create_web_view(WebKitWebContext* context, WebKitUserContentManager* content,
                               bool controlled_by_automation, OpenOutside open_outside, gpointer data);

// A request may be served only to our own web view, and the bridge answers only while
// that view shows a page of the app origin.
bool request_from_view(WebKitURISchemeRequest* request, WebKitWebView* ours);
bool request_from_app_page(WebKitURISchemeRequest* request, WebKitWebView* ours);

// Address schemes the opener hands to the system.
bool is_openable_outside(const char* uri);

}  // namespace ozm::shell
