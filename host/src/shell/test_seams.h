// Hooks for the real-host tests: WebDriver automation, answering file dialogs from a queue,
// and printing straight to a PDF file. They exist only in builds with OZM_TEST_SEAMS and are
// switched on only by the environment the harness starts the process with; nothing in the
// web view can reach them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

namespace ozm::shell {

struct TestSeams {
  bool enabled = false;          // OZM_TEST_SEAMS=1 in a seam build
  bool automation = false;       // started by WebKitWebDriver
  std::string dialog_queue;      // OZM_TEST_DIALOG_QUEUE: file of JSON lines, one per dialog
  std::string print_to;          // OZM_TEST_PRINT_TO: PDF written instead of the print dialog
};

TestSeams read_test_seams();

// The next queued dialog answer: none when the queue is empty (show the real dialog);
// otherwise null (cancel) or a list of paths.
std::optional<std::optional<std::vector<std::string>>> pop_dialog_answer(const TestSeams& seams);

// Lets WebKitWebDriver drive the main web view.
void enable_automation(WebKitWebContext* context, WebKitWebView* (*main_view)(void*), void* data);

}  // namespace ozm::shell
