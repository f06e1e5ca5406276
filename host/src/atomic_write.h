// Replaces a file only once its new content is safely on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "result.h"

namespace ozm {

inline constexpr const char* kTempSuffix = ".ozmtmp";

// Writes `content` to `target` + ".ozmtmp", flushes it to the device, then renames it over
// `target`. On failure the temporary file is removed and the target is untouched.
// Never creates folders.
Result<Done> atomic_write(const std::string& target, std::span<const uint8_t> content);

}  // namespace ozm
