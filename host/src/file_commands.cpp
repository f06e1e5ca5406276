/*
 * Carries out file commands that check_request has accepted. run_file_command dispatches on the
 * name and reads arguments with nlohmann's at and get_ref, which throw on a missing or mistyped
 * argument. Reads go through read_whole_file, capped at kMaxReadBytes. Writes take their target
 * from the percent-decoded x-path header and go through atomic_write. read_pdf, write_pdf and
 * write_file add extension and content rules; the fs_ commands add none. Results come back as
 * Answer values: bytes, JSON, null on success, or error text.
 */
#include "file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "atomic_write.h"
#include "launch_paths.h"
#include "percent_decode.h"
#include "perf_log.h"

namespace ozm {
namespace {

// Reads a whole regular file of at most kMaxReadBytes.
Answer read_whole_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Answer::failure(os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return Answer::failure("not a file");
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size > kMaxReadBytes) {
    // Shown in whole mebibytes, rounded down: a 1.5 GiB file reports 1536 MB.
    return Answer::failure("file too large (" + std::to_string(size / 1048576) + " MB, max 1024 MB)");
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Answer::failure(os_error_text(errno));
  std::vector<uint8_t> bytes(size);
  size_t got = 0;
  for (;;) {
    // The buffer starts at the size stat gave. When it fills, it grows in 64 KiB steps up to the
    // cap, and a file that shrank meanwhile is cut back by the final resize.
    if (got == bytes.size()) {
      // The file grew since stat: keep reading up to the limit.
      if (bytes.size() >= kMaxReadBytes) break;
      bytes.resize(std::min<uint64_t>(bytes.size() + 65536, kMaxReadBytes));
    }
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved first because close may overwrite it.
      int err = errno;
      ::close(fd);
      return Answer::failure(os_error_text(err));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return Answer::raw_bytes(std::move(bytes));
}

const std::string& string_arg(const Request& r, const char* name) {
  return r.args.at(name).get_ref<const std::string&>();
}

}  // namespace

Answer read_pdf(const std::string& path) {
  if (!has_extension(path, "pdf")) return Answer::failure("not a PDF file");
  return read_whole_file(path);
}

Result<std::string> raw_body_target(const Request& request) {
  if (!request.raw) return Failure{"expected raw body"};
  const std::string* header = find_header(request, "x-path");
  // Only tab and printable ASCII are allowed before decoding; a header holding any other byte is
  // reported as missing.
  if (!header || !is_clean_header_value(*header)) return Failure{"missing x-path header"};
  return percent_decode_utf8(*header);
}

Answer write_pdf(const Request& request) {
  auto target = raw_body_target(request);
  if (!target) return Answer::failure(target.error());
  if (!has_extension(target.value(), "pdf")) return Answer::failure("target must be a .pdf file");
  static constexpr char kMagic[] = "%PDF-";
  // The first five bytes must be "%PDF-". The size test comes first, so std::equal never reads
  // past a shorter body.
  if (request.body.size() < 5 || !std::equal(kMagic, kMagic + 5, request.body.begin())) {
    return Answer::failure("refusing to write: data is not a PDF");
  }
  auto written = atomic_write(target.value(), request.body);
  return written ? Answer::value(nullptr) : Answer::failure(written.error());
}

Answer write_file(const Request& request) {
  auto target = raw_body_target(request);
  if (!target) return Answer::failure(target.error());
  const std::string& path = target.value();
  if (!has_extension(path, "txt") && !has_extension(path, "png") && !has_extension(path, "jpg") &&
      !has_extension(path, "jpeg")) {
    return Answer::failure("unsupported export type");
  }
  auto written = atomic_write(path, request.body);
  return written ? Answer::value(nullptr) : Answer::failure(written.error());
}

int64_t file_mtime_ms(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return 0;
  // Seconds and nanoseconds become milliseconds: 1 s and 500,000,000 ns give 1500. A failed stat
  // or a time before the epoch gives 0.
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

bool file_exists(const std::string& path) {
  struct stat st {};
  // Directories and other non-regular entries count as absent here, unlike fs_exists, which is
  // true for anything stat can reach.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_file_command(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "read_pdf", "write_pdf", "write_file", "file_mtime", "file_exists", "perf_log",
      "initial_files", "fs_read_file", "fs_write_file", "fs_exists"};
  for (auto n : kNames) {
    if (n == name) return true;
  }
  return false;
}

Answer run_file_command(const Request& r, const FileCommandEnv& env) {
  const std::string& c = r.command;
  if (c == "read_pdf") return read_pdf(string_arg(r, "path"));
  if (c == "write_pdf") return write_pdf(r);
  if (c == "write_file") return write_file(r);
  if (c == "file_mtime") return Answer::value(file_mtime_ms(string_arg(r, "path")));
  if (c == "file_exists") return Answer::value(file_exists(string_arg(r, "path")));
  if (c == "perf_log") {
    // now_seconds is called for each request, so every record gets the time of its own call.
    auto logged = append_perf_log(env.perf_log_dir, string_arg(r, "line"), env.now_seconds());
    return logged ? Answer::value(nullptr) : Answer::failure(logged.error());
  }
  if (c == "initial_files") return Answer::value(launch_path_list(env.args, env.cwd));
  // The shell's file service: any file, no type rules, for the content addresses a
  // mobile host hands over; still bounded and written atomically.
  if (c == "fs_read_file") return read_whole_file(string_arg(r, "path"));
  if (c == "fs_exists") {
    struct stat st {};
    return Answer::value(::stat(string_arg(r, "path").c_str(), &st) == 0);
  }
  if (c == "fs_write_file") {
    auto target = raw_body_target(r);
    if (!target) return Answer::failure(target.error());
    auto written = atomic_write(target.value(), r.body);
    return written ? Answer::value(nullptr) : Answer::failure(written.error());
  }
  return Answer::failure("unknown command: " + c);
}

}  // namespace ozm
