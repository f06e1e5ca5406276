// Serves app://localhost/: the embedded asset table, and the bridge under /__ipc/.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

#include "app_context.h"

namespace ozm::shell {

class Bridge;

struct SchemeHandler {
  const AppContext* context = nullptr;
  Bridge* bridge = nullptr;
  WebKitWebView* view = nullptr;  // the only view that may be served
  void (*print_seam)(void*) = nullptr;  // set only when the test harness switched printing to a file
  void* print_seam_data = nullptr;
};

void handle_app_request(WebKitURISchemeRequest* request, gpointer scheme_handler);

// Answers a request with a status, content type and body (taken over).
void respond(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
             const char* content_security_policy = nullptr);
void respond_text(WebKitURISchemeRequest* request, int status, const std::string& text);

}  // namespace ozm::shell
