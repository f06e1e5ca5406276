/*
 * Reads the test seams from the environment and serves the harness's hooks: dialog answers popped
 * from a queue file, and WebDriver access to the main view. In builds without OZM_TEST_SEAMS the
 * same functions are stubs that report every seam off.
 */
#include "test_seams.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "identity.h"

namespace ozm::shell {

#if OZM_TEST_SEAMS

TestSeams read_test_seams() {
  TestSeams s;
  const char* on = std::getenv("OZM_TEST_SEAMS");
  // Only the exact value "1" switches the seams on; any other value leaves every field at its
  // default.
  if (!on || std::string(on) != "1") return s;
  s.enabled = true;
  s.automation = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  if (const char* q = std::getenv("OZM_TEST_DIALOG_QUEUE")) s.dialog_queue = q;
  if (const char* p = std::getenv("OZM_TEST_PRINT_TO")) s.print_to = p;
  return s;
}

std::optional<std::optional<std::vector<std::string>>> pop_dialog_answer(const TestSeams& seams) {
  if (!seams.enabled || seams.dialog_queue.empty()) return std::nullopt;
  std::ifstream in(seams.dialog_queue);
  if (!in) return std::nullopt;
  std::string first, line;
  std::ostringstream rest;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (first.empty()) first = line;
    else rest << line << "\n";
  }
  in.close();
  if (first.empty()) return std::nullopt;
  // The queue is rewritten without its first nonblank line, so each dialog uses up one answer.
  // Example: lines ["/a","/b"] and null yield the paths /a and /b and leave only null in the file.
  std::ofstream(seams.dialog_queue, std::ios::trunc) << rest.str();
  auto answer = nlohmann::json::parse(first, nullptr, false);
  // A line that is not a JSON array, such as null or unparsable text, counts as a cancel; array
  // items that are not strings are dropped.
  if (!answer.is_array()) return std::optional<std::vector<std::string>>{};
  std::vector<std::string> paths;
  for (const auto& p : answer) {
    if (p.is_string()) paths.push_back(p.get<std::string>());
  }
  return std::optional<std::vector<std::string>>{paths};
}

namespace {

struct AutomationHook {
  WebKitWebView* (*main_view)(void*);
  void* data;
};

// When WebDriver asks for a new view it gets the existing main view, so the session drives the
// app's own window.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer user_data) {
  auto* hook = static_cast<AutomationHook*>(user_data);
  return hook->main_view(hook->data);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer user_data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kProductName);
  webkit_application_info_set_version(info, 0, 3, 1);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), user_data);
}

}  // namespace

void enable_automation(WebKitWebContext* context, WebKitWebView* (*main_view)(void*), void* data) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  auto* hook = new AutomationHook{main_view, data};  // lives as long as the process
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), hook);
}

#else

TestSeams read_test_seams() { return {}; }
std::optional<std::optional<std::vector<std::string>>> pop_dialog_answer(const TestSeams&) { return std::nullopt; }
void enable_automation(WebKitWebContext*, WebKitWebView* (*)(void*), void*) {}

#endif

}  // namespace ozm::shell
