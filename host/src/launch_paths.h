// Which command-line arguments become documents to open.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ozm {

// The part of the last path component after its last "."; none for "..", for a component
// whose only "." leads it (".pdf"), and for a path without a last component ("/", "a/..").
std::optional<std::string> path_extension(std::string_view path);

// True when the extension equals `ext` (lower-case ASCII) in any mix of ASCII letter case.
bool has_extension(std::string_view path, std::string_view ext);

// The launch path list: arguments after the program name that do not start with "-",
// joined onto `cwd` when relative, kept when they name an existing regular file with a
// "pdf" extension. No other normalisation.
std::vector<std::string> launch_path_list(const std::vector<std::string>& args,
                                          const std::optional<std::string>& cwd);

// Replaces bytes that are not valid UTF-8 with U+FFFD, so every path is text.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace ozm
