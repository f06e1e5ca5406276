#include "security.h"

#include <cstring>

namespace ozm::shell {

bool is_app_origin_uri(const char* uri) {
  if (!uri) return false;
  const size_t n = std::strlen(kAppOrigin);
  return std::strncmp(uri, kAppOrigin, n) == 0 && (uri[n] == '/' || uri[n] == '\0' || uri[n] == '?' || uri[n] == '#');
}

bool is_openable_outside(const char* uri) {
  if (!uri) return false;
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const bool ok = scheme && (g_ascii_strcasecmp(scheme, "https") == 0 || g_ascii_strcasecmp(scheme, "http") == 0 ||
                             g_ascii_strcasecmp(scheme, "mailto") == 0);
  g_uri_unref(parsed);
  return ok;
}

WebKitWebContext* create_web_context(const std::string& data_dir, const std::string& cache_dir,
                                     WebKitURISchemeRequestCallback handler, gpointer handler_data) {
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, kAppScheme, handler, handler_data, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure (a secure context: workers, WebAssembly, crypto) but never "local", which
  // would break fetch and workers.
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
  return context;
}

namespace {

struct ViewHooks {
  OpenOutside open_outside;
  gpointer data;
};

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer user_data) {
  auto* hooks = static_cast<ViewHooks*>(user_data);
  // Response decisions return FALSE and get WebKit's default handling; only navigation and
  // new-window decisions are judged here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Only an ordinary navigation within the app origin is allowed; a new-window action is refused
  // even when it targets the app origin.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_origin_uri(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Off-origin navigation and every new window are refused; an address the user clicked
  // goes to the system's handler instead.
  const bool user_link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                         webkit_navigation_action_is_user_gesture(action);
  // Only a link clicked with a user gesture is handed on, so script-driven moves to outside
  // addresses are dropped without opening anything.
  if (user_link && is_openable_outside(uri) && hooks->open_outside) hooks->open_outside(uri, hooks->data);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Returning null tells WebKit that no new view was made, so window.open and target=_blank links
// open nothing.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace

WebKitWebView* create_web_view(WebKitWebContext* context, WebKitUserContentManager* content,
                               bool controlled_by_automation, OpenOutside open_outside, gpointer data) {
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE,
      "javascript-can-open-windows-automatically", FALSE,
      "javascript-can-access-clipboard", FALSE,
      "allow-file-access-from-file-urls", FALSE,
      "allow-universal-access-from-file-urls", FALSE,
      "enable-back-forward-navigation-gestures", FALSE,
      "enable-webaudio", FALSE,
      "enable-media-stream", FALSE,
      "enable-webrtc", FALSE,
      "enable-html5-local-storage", TRUE,
      nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
                                            "web-context", context,
                                            "user-content-manager", content,
                                            "settings", settings,
                                            "is-controlled-by-automation", controlled_by_automation ? TRUE : FALSE,
                                            nullptr));
  g_object_unref(settings);
  // The hooks are deleted by the destroy notify when the handler is disconnected, so they live
  // exactly as long as the connection.
  auto* hooks = new ViewHooks{open_outside, data};
  g_signal_connect_data(view, "decide-policy", G_CALLBACK(on_decide_policy), hooks,
                        [](gpointer p, GClosure*) { delete static_cast<ViewHooks*>(p); }, GConnectFlags(0));
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  return view;
}

bool request_from_view(WebKitURISchemeRequest* request, WebKitWebView* ours) {
  return ours && webkit_uri_scheme_request_get_web_view(request) == ours;
}

bool request_from_app_page(WebKitURISchemeRequest* request, WebKitWebView* ours) {
  // Uses the view's current address, so while the view shows anything outside the app origin the
  // bridge refuses even requests the view itself sends.
  return request_from_view(request, ours) && is_app_origin_uri(webkit_web_view_get_uri(ours));
}

}  // namespace ozm::shell
