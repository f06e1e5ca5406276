/*
 * Tests check_request, which validates a Request against the command table before any handler runs
 * and returns either a refusal message or nothing. It also tests the table itself. A Request
 * carries either JSON args or a raw body marked by raw, and each refusal names the command and the
 * argument at fault.
 */
#include "bridge_protocol.h"

#include <gtest/gtest.h>

namespace ozm {
namespace {

// Builds a JSON-form request; raw keeps its default.
Request json_call(const std::string& command, Json args) {
  Request r;
  r.command = command;
  r.args = std::move(args);
  return r;
}

TEST(BridgeProtocol, RefusesUnknownMissingAndMistypedBeforeRunning) {
  // read_pdf sent as a raw body must be refused, because it takes JSON arguments.
  Request raw_to_json_command;
  raw_to_json_command.command = "read_pdf";
  raw_to_json_command.raw = true;
  struct Case { const char* name; Request request; std::string error; };
  // A null path counts as mistyped, not missing. An empty command name is reported as unknown with
  // nothing after the colon. Each filter must be an object with a name and a list of string
  // extensions, so a filter without extensions or with a number in them is refused.
  const Case cases[] = {
      {"unknown", json_call("delete_everything", Json::object()), "unknown command: delete_everything"},
      {"empty name", json_call("", Json::object()), "unknown command: "},
      {"missing path", json_call("read_pdf", Json::object()), "missing argument path of read_pdf"},
      {"null path", json_call("read_pdf", {{"path", nullptr}}), "argument path of read_pdf must be a string"},
      {"number path", json_call("file_exists", {{"path", 5}}), "argument path of file_exists must be a string"},
      {"missing line", json_call("perf_log", {{"text", "x"}}), "missing argument line of perf_log"},
      {"args not an object", json_call("initial_files", Json::array()), "arguments of initial_files must be an object"},
      {"bool as string", json_call("window_set_fullscreen", {{"on", "yes"}}),
       "argument on of window_set_fullscreen must be a boolean"},
      {"bad filters", json_call("dialog_open", {{"filters", {{{"name", "PDF"}}}}}),
       "argument filters of dialog_open must be a list of {name, extensions} filters"},
      {"extension not text", json_call("dialog_save", {{"filters", {{{"name", "PDF"}, {"extensions", {1}}}}}}),
       "argument filters of dialog_save must be a list of {name, extensions} filters"},
      {"raw body to JSON command", raw_to_json_command, "read_pdf takes JSON arguments, not a raw body"},
  };
  // ASSERT stops at a case that passed wrongly, before the empty refusal would be dereferenced.
  for (const Case& c : cases) {
    auto refusal = check_request(c.request);
    ASSERT_TRUE(refusal.has_value()) << c.name;
    EXPECT_EQ(*refusal, c.error) << c.name;
  }
}

TEST(BridgeProtocol, LetsWellFormedCallsThrough) {
  // Unknown extra arguments are let through, and optional arguments may be absent or null, as
  // defaultPath shows.
  const Request ok[] = {
      json_call("read_pdf", {{"path", "/a.pdf"}, {"extra", 1}}),
      json_call("initial_files", Json::object()),
      json_call("dialog_open", {{"multiple", true}, {"filters", {{{"name", "PDF"}, {"extensions", {"pdf"}}}}}}),
      json_call("dialog_open", Json::object()),
      json_call("dialog_save", {{"defaultPath", nullptr}}),
      json_call("window_intercept_close", {{"on", false}}),
      json_call("write_pdf", Json::object()),  // answers "expected raw body" itself
  };
  // The command name is printed when a call is refused, so a failing entry can be identified.
  for (const Request& r : ok) EXPECT_FALSE(check_request(r).has_value()) << r.command;
}

TEST(BridgeProtocol, TableHoldsTheSevenFileCommandsAndTheShellServices) {
  for (const char* name : {"read_pdf", "write_pdf", "write_file", "file_mtime", "file_exists", "perf_log",
                           "initial_files", "dialog_open", "dialog_save", "fs_read_file", "fs_write_file", "fs_exists",
                           "open_url", "reveal_path", "window_set_title", "window_set_fullscreen",
                           "window_is_fullscreen", "window_intercept_close", "window_close"}) {
    EXPECT_NE(find_command(name), nullptr) << name;
  }
  // The count of exactly 19 shows the table holds no command beyond those listed.
  EXPECT_EQ(command_table().size(), 19u);
}

}  // namespace
}  // namespace ozm
