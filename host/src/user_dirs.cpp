/*
 * Resolves the per-user data, config and cache folders, and creates a folder together with its
 * missing parents.
 */
#include "user_dirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "identity.h"

namespace ozm {
namespace {

std::string home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  // Fallback chain: a nonempty HOME, then the password database entry, then /tmp.
  return "/tmp";
}

// The XDG rules ignore a relative value.
std::string base_dir(const char* var, const char* fallback) {
  if (const char* v = std::getenv(var); v && v[0] == '/') return v;
  return home_dir() + "/" + fallback;
}

}  // namespace

std::string user_data_dir() { return base_dir("XDG_DATA_HOME", ".local/share") + "/" + kIdentifier; }
std::string user_config_dir() { return base_dir("XDG_CONFIG_HOME", ".config") + "/" + kIdentifier; }
std::string user_cache_dir() { return base_dir("XDG_CACHE_HOME", ".cache") + "/" + kIdentifier; }

bool make_dirs(const std::string& path) {
  if (path.empty()) { errno = ENOENT; return false; }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  auto slash = path.find_last_of('/');
  // Parents are made first, recursively; the slash > 0 test stops at the root, so "/a/b" recurses
  // to "/a", which is then created.
  if (slash != std::string::npos && slash > 0 && !make_dirs(path.substr(0, slash))) return false;
  // EEXIST is accepted in case the folder appeared between the stat and the mkdir.
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
  return true;
}

}  // namespace ozm
