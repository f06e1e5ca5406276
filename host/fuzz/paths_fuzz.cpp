// Fuzzes the x-path decoding and the launch path rules with their invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "launch_paths.h"
#include "percent_decode.h"
#include "utf8.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::string encode_all(std::string_view bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Decoding never grows the text, and a success is valid UTF-8.
  const std::string bytes = ozm::percent_decode_bytes(input);
  check(bytes.size() <= input.size());
  auto decoded = ozm::percent_decode_utf8(input);
  const ozm::Utf8Check utf8 = ozm::check_utf8(bytes);
  check(decoded.ok() == utf8.ok);
  if (decoded.ok()) {
    check(decoded.value() == bytes);
  } else {
    check(utf8.valid_up_to < bytes.size());
    check(ozm::check_utf8(bytes.substr(0, utf8.valid_up_to)).ok);
    const std::string& e = decoded.error();
    check(e.starts_with("invalid utf-8 sequence of ") || e.starts_with("incomplete utf-8 byte sequence from index "));
  }
  // Fully encoding any bytes and decoding them gives the bytes back.
  check(ozm::percent_decode_bytes(encode_all(input)) == std::string(input));
  // Text without "%" decodes to itself.
  if (input.find('%') == std::string_view::npos) check(bytes == input);

  // Replacement always yields valid text, unchanged when it already was.
  const std::string text = ozm::to_valid_utf8(input);
  check(ozm::check_utf8(text).ok);
  if (ozm::check_utf8(input).ok) check(text == input);

  // An extension never contains a separator, and "pdf" in any case is recognised.
  auto ext = ozm::path_extension(input);
  if (ext) {
    check(ext->find('/') == std::string::npos);
    check(ozm::has_extension(std::string(input) + "/../x.PdF", "pdf") ==
          ozm::has_extension(std::string(input) + "/../x.pdf", "pdf"));
  }
  // The launch list keeps only what exists; the fuzz input names nothing under this folder.
  if (!input.starts_with("/")) {
    const std::string arg(input);
    auto list = ozm::launch_path_list({"prog", arg, "-" + arg}, std::string("/nonexistent-ozm-fuzz"));
    check(list.empty());
  }
  return 0;
}
