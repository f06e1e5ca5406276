// Files dragged onto the web view: the page cannot learn their paths itself, so the shell
// takes file drags away from WebKit and reports them as "drag" events.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

namespace ozm::shell {

struct DragEvent {
  std::string kind;  // "enter", "over", "drop", "leave"
  std::vector<std::string> paths;
  int x = 0, y = 0;
};

void install_file_drops(WebKitWebView* view, std::function<void(const DragEvent&)> notify);

}  // namespace ozm::shell
