/*
 * Replaces a file by writing the new bytes to a sibling temporary file, flushing and closing it,
 * then renaming it over the target. atomic_write first requires a replaceable last component, an
 * existing folder and, for an existing regular target, write permission. write_temp_and_rename
 * does the I/O through an Fd owner that closes on every early return. On any failure the temporary
 * file is unlinked.
 */
#include "atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ozm {
namespace {

// The parent folder as text: "a/b" -> "a", "b" -> "" (current folder), "/b" -> "/".
// None when the path has no last component to replace.
bool parent_of(const std::string& target, std::string& parent) {
  std::string path = target;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty() || path == "/" ) return false;
  auto slash = path.rfind('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last == "." || last == "..") return false;
  if (slash == std::string::npos) parent.clear();
  else if (slash == 0) parent = "/";
  else parent = path.substr(0, slash);
  return true;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { if (fd_ >= 0) ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Used for the final close so that its error can be reported; setting fd_ to -1 stops the
  // destructor closing it again.
  int release_and_close() { int r = ::close(fd_); fd_ = -1; return r; }

 private:
  int fd_;
};

Result<Done> write_all(int fd, std::span<const uint8_t> content) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure{os_error_text(errno)};
    }
    // A write that returns zero bytes would otherwise loop forever.
    if (n == 0) return Failure{"failed to write whole buffer"};
    done += static_cast<size_t>(n);
  }
  return Done{};
}

Result<Done> write_temp_and_rename(const std::string& temp, const std::string& target,
                                   std::span<const uint8_t> content) {
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return Failure{os_error_text(errno)};
  if (auto w = write_all(fd.get(), content); !w) return w;
  // fsync comes before rename so the renamed file holds the data even after a crash. The close
  // result is checked as well, since close can report a delayed write failure.
  if (::fsync(fd.get()) != 0) return Failure{os_error_text(errno)};
  if (fd.release_and_close() != 0) return Failure{os_error_text(errno)};
  if (::rename(temp.c_str(), target.c_str()) != 0) return Failure{os_error_text(errno)};
  return Done{};
}

}  // namespace

Result<Done> atomic_write(const std::string& target, std::span<const uint8_t> content) {
  std::string parent;
  if (!parent_of(target, parent)) return Failure{"invalid target path"};
  struct stat st {};
  // An empty parent means the current folder, which stat needs spelled as ".".
  const std::string probe = parent.empty() ? "." : parent;
  if (::stat(probe.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Failure{"folder does not exist: " + parent};
  }
  // rename() would replace a read-only file without complaint; a read-only target
  // means the user does not want it changed, so refuse as the file system would.
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0)) {
    return Failure{os_error_text(EACCES)};
  }
  const std::string temp = target + kTempSuffix;
  auto written = write_temp_and_rename(temp, target, content);
  if (!written) ::unlink(temp.c_str());
  return written;
}

}  // namespace ozm
