// The saved state of the window `main` in ".window-state.json".
#pragma once

#include <optional>
#include <string>

namespace ozm {

inline constexpr const char* kWindowStateFile = ".window-state.json";

struct WindowState {
  int width = 1280;
  int height = 860;
  std::optional<int> x, y;  // none: centre on the screen
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
};

// Parses the file's text; none when it holds no usable state for "main".
std::optional<WindowState> parse_window_state(const std::string& text);
std::string format_window_state(const WindowState& state);

// Sizes below the window's minimum are raised to it.
WindowState clamp_to_minimum(WindowState state, int min_width, int min_height);

}  // namespace ozm
