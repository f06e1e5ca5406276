// Per-user folders under the program's identifier, following the XDG base-directory rules.
#pragma once

#include <string>

namespace ozm {

// $XDG_DATA_HOME (or ~/.local/share) + "/com.ozm.reader": perf.log and the web view's data.
std::string user_data_dir();
// $XDG_CONFIG_HOME (or ~/.config) + "/com.ozm.reader": the window state.
std::string user_config_dir();
// $XDG_CACHE_HOME (or ~/.cache) + "/com.ozm.reader": the web view's cache.
std::string user_cache_dir();

// Creates the folder and any missing parents; false with errno set on failure.
bool make_dirs(const std::string& path);

}  // namespace ozm
