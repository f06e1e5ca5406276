/*
 * Holds the static table of commands the page may call, each with its body form and typed
 * arguments, and checks requests against it. check_request runs its checks in a fixed order. The
 * name must be known and JSON arguments must be an object. Raw-form commands are then let through,
 * and a raw body is refused for a JSON command. Last, each declared argument's presence and type
 * are tested by fits. find_header looks headers up by the lower-case keys the Request map holds.
 */
#include "bridge_protocol.h"

namespace ozm {
namespace {

std::string_view type_name(ArgType t) {
  switch (t) {
    case ArgType::String: return "a string";
    case ArgType::Bool: return "a boolean";
    case ArgType::Filters: return "a list of {name, extensions} filters";
  }
  return "";
}

bool is_filter_list(const Json& v) {
  if (!v.is_array()) return false;
  // An empty filter list passes, and so does a filter with an empty extensions array. Members
  // other than name and extensions are not examined.
  for (const Json& f : v) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string()) return false;
    if (!f.contains("extensions") || !f["extensions"].is_array()) return false;
    for (const Json& e : f["extensions"]) {
      if (!e.is_string()) return false;
    }
  }
  return true;
}

bool fits(const Json& v, ArgType t) {
  switch (t) {
    case ArgType::String: return v.is_string();
    case ArgType::Bool: return v.is_boolean();
    case ArgType::Filters: return is_filter_list(v);
  }
  return false;
}

}  // namespace

const std::vector<CommandDef>& command_table() {
  using enum ArgType;
  // Built once on the first call. Its order also fixes the order of
  // AppContext::permitted_commands.
  static const std::vector<CommandDef> table = {
      {"read_pdf", BodyForm::Json, {{"path", String, true}}},
      {"write_pdf", BodyForm::Raw, {}},
      {"write_file", BodyForm::Raw, {}},
      {"file_mtime", BodyForm::Json, {{"path", String, true}}},
      {"file_exists", BodyForm::Json, {{"path", String, true}}},
      {"perf_log", BodyForm::Json, {{"line", String, true}}},
      {"initial_files", BodyForm::Json, {}},
      {"dialog_open", BodyForm::Json, {{"multiple", Bool, false}, {"filters", Filters, false}}},
      {"dialog_save", BodyForm::Json, {{"defaultPath", String, false}, {"filters", Filters, false}}},
      {"fs_read_file", BodyForm::Json, {{"path", String, true}}},
      {"fs_write_file", BodyForm::Raw, {}},
      {"fs_exists", BodyForm::Json, {{"path", String, true}}},
      {"open_url", BodyForm::Json, {{"url", String, true}}},
      {"reveal_path", BodyForm::Json, {{"path", String, true}}},
      {"window_set_title", BodyForm::Json, {{"title", String, true}}},
      {"window_set_fullscreen", BodyForm::Json, {{"on", Bool, true}}},
      {"window_is_fullscreen", BodyForm::Json, {}},
      {"window_intercept_close", BodyForm::Json, {{"on", Bool, true}}},
      {"window_close", BodyForm::Json, {}},
  };
  return table;
}

const CommandDef* find_command(std::string_view name) {
  for (const CommandDef& command : command_table()) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

std::optional<std::string> check_request(const Request& request) {
  const CommandDef* command = find_command(request.command);
  if (!command) return "unknown command: " + request.command;
  // This test also covers raw-form commands, so one sent in JSON form must still carry an object
  // before it is let through.
  if (!request.raw && !request.args.is_object()) {
    return "arguments of " + request.command + " must be an object";
  }
  if (command->form == BodyForm::Raw) return std::nullopt;
  if (request.raw) return request.command + " takes JSON arguments, not a raw body";
  // Only declared arguments are checked; extra members pass unexamined.
  for (const ArgDef& arg : command->args) {
    auto it = request.args.find(arg.name);
    // A null optional argument counts as absent. A null required argument counts as present and
    // then fails the type test: {"path": null} for read_pdf gives "argument path of read_pdf must
    // be a string".
    const bool absent = it == request.args.end() || (!arg.required && it->is_null());
    if (absent) {
      if (arg.required) return "missing argument " + std::string(arg.name) + " of " + request.command;
      continue;
    }
    if (!fits(*it, arg.type)) {
      return "argument " + std::string(arg.name) + " of " + request.command + " must be " +
             std::string(type_name(arg.type));
    }
  }
  return std::nullopt;
}

const std::string* find_header(const Request& request, std::string_view lower_name) {
  auto it = request.headers.find(std::string(lower_name));
  return it == request.headers.end() ? nullptr : &it->second;
}

}  // namespace ozm
