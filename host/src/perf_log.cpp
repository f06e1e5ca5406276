/*
 * Appends timestamped lines to perf.log in the given folder. clean_perf_line drops control
 * characters and keeps at most kPerfLineMaxChars characters. append_perf_log creates the folder,
 * deletes the log once it is past kPerfLogRolloverBytes, and adds each record with one write.
 */
#include "perf_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "user_dirs.h"

namespace ozm {
namespace {

// Length of the UTF-8 sequence starting with `lead` (input is valid text).
size_t char_len(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

bool is_control(std::string_view ch) {
  auto c0 = static_cast<unsigned char>(ch[0]);
  if (ch.size() == 1) return c0 < 0x20 || c0 == 0x7F;
  // U+0080..U+009F encode as C2 80..C2 9F.
  return ch.size() == 2 && c0 == 0xC2 && static_cast<unsigned char>(ch[1]) <= 0x9F;
}

}  // namespace

std::string clean_perf_line(std::string_view line) {
  std::string out;
  size_t kept = 0;
  for (size_t i = 0; i < line.size() && kept < kPerfLineMaxChars;) {
    // The length is clipped to the bytes left, so a truncated sequence at the end is taken whole
    // and never read past.
    size_t len = std::min(char_len(static_cast<unsigned char>(line[i])), line.size() - i);
    std::string_view ch = line.substr(i, len);
    i += len;
    // Dropped control characters do not count toward the character limit.
    if (is_control(ch)) continue;
    out.append(ch);
    ++kept;
  }
  return out;
}

Result<Done> append_perf_log(const std::string& dir, std::string_view line, int64_t now_seconds) {
  if (!make_dirs(dir)) return Failure{os_error_text(errno)};
  const std::string path = dir + "/perf.log";
  struct stat st {};
  // Rollover deletes the old log outright; the open below then starts a fresh file.
  if (::stat(path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_size) > kPerfLogRolloverBytes) {
    ::unlink(path.c_str());
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return Failure{os_error_text(errno)};
  // A negative clock reads as 0, so each record starts with a non-negative count of seconds.
  std::string record = std::to_string(now_seconds < 0 ? 0 : now_seconds) + " " +
                       clean_perf_line(line) + "\n";
  // One write call so a record is never split by another writer's append.
  ssize_t n;
  do { n = ::write(fd, record.data(), record.size()); } while (n < 0 && errno == EINTR);
  int err = errno;
  ::close(fd);
  if (n < 0) return Failure{os_error_text(err)};
  if (static_cast<size_t>(n) != record.size()) return Failure{"failed to write whole buffer"};
  return Done{};
}

}  // namespace ozm
