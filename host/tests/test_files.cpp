/*
 * Each TempDir value gets its own freshly made folder under the system temp directory and deletes
 * it, with everything inside, when the value is destroyed. Free helpers write and read whole files
 * as raw bytes, check whether a path exists, and copy a string into a byte vector.
 */
#include "test_files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ozm::testing {

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so the name must sit in a writable buffer.
  std::string base = (std::filesystem::temp_directory_path() / "ozm-test-XXXXXX").string();
  // Throwing here means no TempDir value ever exists without a folder.
  if (!::mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  path_ = base;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only entries made by a test must not keep the folder alive.
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    // Adding owner permissions lets remove_all enter and delete everything. Errors are ignored
    // because a destructor must not throw.
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling link still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace ozm::testing
