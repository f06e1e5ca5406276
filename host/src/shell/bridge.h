// The invoke bridge: turns /__ipc/ requests into checked commands and their answers into
// responses, and carries events to the page once its bridge script is ready.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>

#include <webkit2/webkit2.h>

#include "bridge_protocol.h"
#include "file_commands.h"

namespace ozm::shell {

using Reply = std::function<void(Answer)>;
using ServiceRunner = std::function<void(const Request&, Reply)>;

class Bridge {
 public:
  Bridge(FileCommandEnv files, ServiceRunner services);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Follows the view's loads: events wait while a new page is starting.
  void attach(WebKitWebView* view);

  // A request already known to come from the app's own page; `command` is still encoded.
  void handle(WebKitURISchemeRequest* request, const char* command);

  // Sends an event to the page (payload null: no payload), queued until the page is ready.
  void emit(const std::string& event, const Json& payload);

 private:
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  void page_ready();
  void send(const std::string& event, const std::string& payload_json);

  FileCommandEnv files_;
  ServiceRunner services_;
  WebKitWebView* view_ = nullptr;
  bool ready_ = false;
  std::deque<std::pair<std::string, std::string>> queued_;
};

}  // namespace ozm::shell
