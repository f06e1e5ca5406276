/*
 * Reads and writes the window's saved geometry and flags as a JSON object nested under the key
 * "main", and raises sizes to a minimum. Parsing starts from a default WindowState and overwrites
 * only the fields whose stored value has the expected JSON type, so a partial or mistyped file
 * still gives usable state. Formatting writes every field back, and writes the position only when
 * both coordinates are known.
 */
#include "window_state.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace ozm {

std::optional<WindowState> parse_window_state(const std::string& text) {
  // The third argument false turns off exceptions, so malformed text gives a discarded value that
  // the next check rejects instead of throwing.
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("main")) return std::nullopt;
  const auto& m = doc["main"];
  if (!m.is_object()) return std::nullopt;
  WindowState s;
  // A missing or mistyped field keeps its default; for example {"width": "wide"} leaves width at
  // 1280.
  auto int_field = [&](const char* k, int& out) {
    if (m.contains(k) && m[k].is_number_integer()) out = m[k].get<int>();
  };
  auto bool_field = [&](const char* k, bool& out) {
    if (m.contains(k) && m[k].is_boolean()) out = m[k].get<bool>();
  };
  int_field("width", s.width);
  int_field("height", s.height);
  // Position is taken only as a pair, so a lone "x" is ignored and the window stays centred.
  if (m.contains("x") && m["x"].is_number_integer() && m.contains("y") && m["y"].is_number_integer()) {
    s.x = m["x"].get<int>();
    s.y = m["y"].get<int>();
  }
  bool_field("maximized", s.maximized);
  bool_field("visible", s.visible);
  bool_field("decorated", s.decorated);
  bool_field("fullscreen", s.fullscreen);
  return s;
}

std::string format_window_state(const WindowState& s) {
  nlohmann::json m = {{"width", s.width},         {"height", s.height},
                      {"maximized", s.maximized}, {"visible", s.visible},
                      {"decorated", s.decorated}, {"fullscreen", s.fullscreen}};
  // With either coordinate unset, both are left out, which parse_window_state reads back as none.
  if (s.x && s.y) {
    m["x"] = *s.x;
    m["y"] = *s.y;
  }
  return nlohmann::json{{"main", m}}.dump(2) + "\n";
}

// Only width and height are raised, so 600x400 with a minimum of 800x600 becomes 800x600 and the
// position is kept.
WindowState clamp_to_minimum(WindowState s, int min_width, int min_height) {
  s.width = std::max(s.width, min_width);
  s.height = std::max(s.height, min_height);
  return s;
}

}  // namespace ozm
