// The shell services the page calls over the bridge: dialogs, opener, window.
#pragma once

#include <functional>

#include "bridge.h"
#include "main_window.h"
#include "test_seams.h"

namespace ozm::shell {

struct ShellServices {
  std::function<MainWindow*()> window;
  const TestSeams* seams = nullptr;
};

// Runs a checked request for a shell service and replies exactly once.
void run_shell_service(const ShellServices& services, const Request& request, Reply reply);

// Opens an http(s) or mailto address with the system's handler; false when refused.
bool open_outside(const std::string& uri, std::string* error);

}  // namespace ozm::shell
