// Decoding of the x-path header that carries a write target.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace ozm {

// "%" plus two hex digits becomes that byte; any other "%" and every "+" stay as they are.
std::string percent_decode_bytes(std::string_view text);

// Percent-decodes and reads the result as UTF-8, failing with the decoder's description.
Result<std::string> percent_decode_utf8(std::string_view text);

// A header value may hold only tab and printable ASCII.
bool is_clean_header_value(std::string_view value);

}  // namespace ozm
