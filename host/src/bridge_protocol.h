// What crosses the invoke bridge: requests, answers, and the table of commands the page
// may call with the arguments each takes. Requests that do not fit are refused here,
// before any command runs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ozm {

using Json = nlohmann::json;

struct Request {
  std::string command;
  bool raw = false;                            // raw byte body instead of JSON arguments
  Json args = Json::object();                  // JSON arguments when !raw
  std::vector<uint8_t> body;                   // the raw body when raw
  std::map<std::string, std::string> headers;  // names in lower case
};

struct Answer {
  enum class Kind { Json, Bytes, Error };
  Kind kind = Kind::Json;
  Json json;
  std::vector<uint8_t> bytes;
  std::string error;

  static Answer value(Json v) { Answer a; a.json = std::move(v); return a; }
  static Answer raw_bytes(std::vector<uint8_t> b) { Answer a; a.kind = Kind::Bytes; a.bytes = std::move(b); return a; }
  static Answer failure(std::string text) { Answer a; a.kind = Kind::Error; a.error = std::move(text); return a; }
};

enum class ArgType { String, Bool, Filters };
enum class BodyForm { Json, Raw };

struct ArgDef {
  const char* name;
  ArgType type;
  bool required;
};

struct CommandDef {
  const char* name;
  BodyForm form;
  std::vector<ArgDef> args;
};

// Every command the page may call: the seven file commands and the shell services.
const std::vector<CommandDef>& command_table();
const CommandDef* find_command(std::string_view name);

// The bridge's own refusal of a request, or none when it may run. Raw-body commands are
// let through in JSON form: they answer "expected raw body" themselves.
std::optional<std::string> check_request(const Request& request);

// A header's value by lower-case name.
const std::string* find_header(const Request& request, std::string_view lower_name);

}  // namespace ozm
