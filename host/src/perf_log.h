// The performance log: one timestamped line per call, started afresh past 512 KiB.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result.h"

namespace ozm {

inline constexpr uint64_t kPerfLogRolloverBytes = 524288;
inline constexpr size_t kPerfLineMaxChars = 500;

// Drops control characters (U+0000-U+001F, U+007F-U+009F) and keeps at most 500 characters.
// `line` is UTF-8 text.
std::string clean_perf_line(std::string_view line);

// Appends "<seconds> <cleaned line>\n" to `dir`/perf.log, creating the folder.
Result<Done> append_perf_log(const std::string& dir, std::string_view line, int64_t now_seconds);

}  // namespace ozm
