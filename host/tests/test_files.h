// Scratch folders and small files made by the tests themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ozm::testing {

// A fresh folder removed with its content when the value goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void write_text(const std::string& path, const std::string& text);
std::string read_text(const std::string& path);
bool exists(const std::string& path);
std::vector<uint8_t> bytes_of(const std::string& text);

}  // namespace ozm::testing
