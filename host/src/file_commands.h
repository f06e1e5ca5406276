// The seven file commands and the shell's plain file services, answering as the bridge expects.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge_protocol.h"
#include "result.h"

namespace ozm {

inline constexpr uint64_t kMaxReadBytes = 1073741824;  // 1 GiB, inclusive

struct FileCommandEnv {
  std::vector<std::string> args;     // this process's arguments, program first
  std::optional<std::string> cwd;    // none when it could not be determined
  std::string perf_log_dir;
  std::function<int64_t()> now_seconds;
};

// True for the commands answered by run_file_command (no window needed).
bool is_file_command(std::string_view name);

// Runs a request the bridge has already checked.
Answer run_file_command(const Request& request, const FileCommandEnv& env);

// Pieces shared with tests and tools.
Answer read_pdf(const std::string& path);
Answer write_pdf(const Request& request);
Answer write_file(const Request& request);
int64_t file_mtime_ms(const std::string& path);
bool file_exists(const std::string& path);

// The target of a raw-body request, or the failure text.
Result<std::string> raw_body_target(const Request& request);

}  // namespace ozm
