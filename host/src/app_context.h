// Everything the host starts from, compiled in and gathered into one value at start.
#pragma once

#include <string>
#include <vector>

#include "asset_table.h"
#include "bridge_protocol.h"

namespace ozm {

struct WindowDefinition {
  std::string label = "main";
  std::string title;
  std::string content = "index.html";
  int width = 1280, height = 860;
  int min_width = 640, min_height = 420;
  bool centred = true, resizable = true, decorated = true, accepts_file_drops = true;
};

struct AppContext {
  std::string product_name, version, identifier;
  WindowDefinition window;
  std::string content_security_policy;
  AssetTable assets;
  // The commands the UI document may call.
  std::vector<std::string> permitted_commands;
};

std::string content_security_policy();

AppContext build_app_context();

// Builds the context on a start-up thread with an 8 MiB stack and waits for it.
// Throws std::runtime_error("unable to create thread with 8MiB stack") when the thread
// cannot be created, or the context's own failure.
AppContext build_app_context_on_startup_thread();

}  // namespace ozm
