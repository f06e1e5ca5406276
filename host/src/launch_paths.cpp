/*
 * Decides which arguments become documents to open. path_extension takes the text after the last
 * dot of the last component, and has_extension compares it ignoring ASCII case. launch_path_list
 * keeps arguments with a "pdf" extension that stat as regular files, each passed through
 * to_valid_utf8.
 */
#include "launch_paths.h"

#include <sys/stat.h>

#include "utf8.h"

namespace ozm {
namespace {

// The last component as the platform's path rules see it: trailing separators are not
// a component, and "." names no file.
std::optional<std::string_view> last_component(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return std::nullopt;
  auto slash = path.rfind('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last == "." ) return std::nullopt;
  return last;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<std::string> path_extension(std::string_view path) {
  auto last = last_component(path);
  if (!last || *last == "..") return std::nullopt;
  auto dot = last->rfind('.');
  // dot == 0 rejects names like ".pdf". A trailing dot, as in "a.", gives an empty extension that
  // matches nothing.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(last->substr(dot + 1));
}

bool has_extension(std::string_view path, std::string_view ext) {
  auto found = path_extension(path);
  if (!found || found->size() != ext.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i) {
    char c = (*found)[i];
    // Only the found extension is folded to lower case, so ext must already be lower case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ext[i]) return false;
  }
  return true;
}

std::vector<std::string> launch_path_list(const std::vector<std::string>& args,
                                          const std::optional<std::string>& cwd) {
  std::vector<std::string> out;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.empty() && arg[0] == '-') continue;
    std::string path = arg;
    // Without a working folder, a relative path stays relative and stat resolves it against the
    // process's own folder. An empty argument becomes the folder itself, which has no pdf
    // extension.
    if (cwd && (path.empty() || path[0] != '/')) {
      path = cwd->empty() || cwd->back() == '/' ? *cwd + path : *cwd + "/" + path;
    }
    if (!has_extension(path, "pdf")) continue;
    if (!is_regular_file(path)) continue;
    out.push_back(to_valid_utf8(path));
  }
  return out;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    Utf8Check check = check_utf8(bytes.substr(i));
    out.append(bytes.substr(i, check.valid_up_to));
    i += check.valid_up_to;
    if (check.ok) break;
    out.append("\xEF\xBF\xBD");
    // error_len bytes form one bad sequence, replaced by a single U+FFFD. Without it the rest is
    // an unfinished sequence, so the whole tail gets one U+FFFD and the loop ends.
    i += check.error_len ? *check.error_len : bytes.size() - i;
  }
  return out;
}

}  // namespace ozm
