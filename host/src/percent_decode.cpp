/*
 * Turns the x-path header text into bytes and then into checked UTF-8, and checks that header
 * values hold only tab and printable ASCII.
 */
#include "percent_decode.h"

#include "utf8.h"

namespace ozm {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must lie inside the text, so a "%" in either of the last two places is
    // copied as is: "a%2Fb" gives "a/b", while "a%2" stays unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

Result<std::string> percent_decode_utf8(std::string_view text) {
  std::string bytes = percent_decode_bytes(text);
  Utf8Check check = check_utf8(bytes);
  if (!check.ok) return Failure{describe_utf8_error(check)};
  return bytes;
}

bool is_clean_header_value(std::string_view value) {
  for (unsigned char c : value) {
    if (c != '\t' && (c < 32 || c > 126)) return false;
  }
  return true;
}

}  // namespace ozm
