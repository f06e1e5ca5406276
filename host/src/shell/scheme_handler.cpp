#include "scheme_handler.h"

#include <cstring>
#include <vector>

#include "asset_table.h"
#include "bridge.h"
#include "security.h"

namespace ozm::shell {

void respond(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
             const char* csp) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  // With custom headers set, the page sees only these: the content type must be among them.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (csp) soup_message_headers_append(headers, "Content-Security-Policy", csp);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

void respond_text(WebKitURISchemeRequest* request, int status, const std::string& text) {
  respond(request, status, "text/plain; charset=utf-8", g_bytes_new(text.data(), text.size()));
}

namespace {

constexpr const char kIpcPrefix[] = "/__ipc/";

void serve_asset(WebKitURISchemeRequest* request, const SchemeHandler& h) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A request with no method counts as a GET; anything other than GET or HEAD gets 405 before the
  // asset table is touched.
  if (method && std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0) {
    respond_text(request, 405, "method not allowed");
    return;
  }
  const std::string path = asset_path_for_request(webkit_uri_scheme_request_get_path(request));
  const AssetEntry* entry = find_asset(h.context->assets, path);
  if (!entry) {
    respond_text(request, 404, "not found: " + path);
    return;
  }
  auto bytes = decompress_asset(h.context->assets, *entry);
  if (!bytes) {
    respond_text(request, 500, "damaged asset: " + path);
    return;
  }
  // The decompressed bytes move to the heap so the GBytes can wrap them without a copy; its free
  // function deletes the vector when the last reference goes.
  auto* owned = new std::vector<uint8_t>(std::move(*bytes));
  GBytes* body = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                            [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, owned);
  const std::string type = content_type_for(path);
  // Only HTML documents carry the content security policy; scripts, styles and images go out
  // without it.
  const bool document = type.starts_with("text/html");
  respond(request, 200, type.c_str(), body, document ? h.context->content_security_policy.c_str() : nullptr);
}

}  // namespace

void handle_app_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& h = *static_cast<SchemeHandler*>(data);
  // Only our own view is served, and only under the one host name of the app origin.
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!request_from_view(request, h.view) || !is_app_origin_uri(uri)) {
    respond_text(request, 403, "forbidden");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  // Prefix match: "/__ipc/open" goes to the bridge as "open", with the prefix skipped by pointer
  // arithmetic.
  if (path && std::strncmp(path, kIpcPrefix, std::strlen(kIpcPrefix)) == 0) {
    // Beyond coming from our view, a bridge request also needs the view to be showing an
    // app-origin page at this moment.
    if (!request_from_app_page(request, h.view)) {
      respond_text(request, 403, "the bridge answers only the app's own page");
      return;
    }
    if (h.print_seam && std::strcmp(path, "/__ipc/__print") == 0) {
      // The empty 204 answer goes out before printing starts, so the page's fetch settles without
      // waiting on the print.
      respond(request, 204, "text/plain", g_bytes_new(nullptr, 0));
      h.print_seam(h.print_seam_data);
      return;
    }
    h.bridge->handle(request, path + std::strlen(kIpcPrefix));
    return;
  }
  serve_asset(request, h);
}

}  // namespace ozm::shell
