/*
 * Validates UTF-8 byte by byte and reports where the first problem starts and how many bytes it
 * spans.
 */
#include "utf8.h"

#include <cstdint>

namespace ozm {
namespace {

bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

size_t sequence_width(uint8_t first) {
  if (first < 0x80) return 1;
  // Lead bytes 0xC0, 0xC1, 0xF5 and above, and any continuation byte in lead position, get width 0
  // and are rejected.
  if (first >= 0xC2 && first <= 0xDF) return 2;
  if (first >= 0xE0 && first <= 0xEF) return 3;
  if (first >= 0xF0 && first <= 0xF4) return 4;
  return 0;
}

// Whether the second byte of a 3- or 4-byte sequence is allowed after `first`
// (rules out overlong forms, surrogates and code points above U+10FFFF).
bool second_byte_fits(uint8_t first, uint8_t second) {
  switch (first) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return is_continuation(second);
  }
}

}  // namespace

Utf8Check check_utf8(std::string_view text) {
  const auto* b = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  auto fail = [&](std::optional<size_t> len) { return Utf8Check{false, i, len}; };
  while (i < n) {
    const uint8_t first = b[i];
    const size_t width = sequence_width(first);
    if (width == 1) { ++i; continue; }
    if (width == 0) return fail(1);
    // A missing length means the input ended inside a sequence; a length means that many bytes
    // were bad. Example: "a\xE2\x82" fails at index 1 with no length, "\xE0\x80" at index 0 with
    // length 1.
    if (i + 1 >= n) return fail(std::nullopt);
    if (width == 2) {
      if (!is_continuation(b[i + 1])) return fail(1);
    } else {
      if (!second_byte_fits(first, b[i + 1])) return fail(1);
      for (size_t k = 2; k < width; ++k) {
        if (i + k >= n) return fail(std::nullopt);
        // The k bytes before the bad one form a valid prefix, so k is reported as the error
        // length.
        if (!is_continuation(b[i + k])) return fail(k);
      }
    }
    i += width;
  }
  return Utf8Check{true, n, std::nullopt};
}

std::string describe_utf8_error(const Utf8Check& check) {
  if (check.error_len) {
    return "invalid utf-8 sequence of " + std::to_string(*check.error_len) + " bytes from index " +
           std::to_string(check.valid_up_to);
  }
  return "incomplete utf-8 byte sequence from index " + std::to_string(check.valid_up_to);
}

}  // namespace ozm
