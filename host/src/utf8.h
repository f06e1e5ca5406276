// UTF-8 validation that reports where and how a byte sequence goes wrong.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ozm {

struct Utf8Check {
  bool ok = true;
  size_t valid_up_to = 0;            // bytes that form valid text before the fault
  std::optional<size_t> error_len;   // length of the bad sequence; none when input ends mid-sequence
};

Utf8Check check_utf8(std::string_view bytes);

// "invalid utf-8 sequence of N bytes from index I" or "incomplete utf-8 byte sequence from index I".
std::string describe_utf8_error(const Utf8Check& check);

}  // namespace ozm
