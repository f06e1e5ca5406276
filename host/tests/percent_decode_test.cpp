/*
 * Tests percent_decode_utf8, which decodes %XX escapes and then requires the result to be valid
 * UTF-8, reporting faults in describe_utf8_error's wording. It also tests is_clean_header_value
 * and to_valid_utf8, which the file commands use on header values and displayed paths.
 */
#include "percent_decode.h"

#include <gtest/gtest.h>

#include "launch_paths.h"
#include "utf8.h"

namespace ozm {
namespace {

TEST(PercentDecode, DecodesOnlyPercentWithTwoHexDigits) {
  struct Case { const char* in; const char* out; };
  // Only "%" followed by two hex digits of either case is decoded. In "%%41" the first "%" stays
  // because the next character is not hex, and "%41" becomes "A".
  const Case cases[] = {
      {"/home/u/a.pdf", "/home/u/a.pdf"},
      {"%2Fhome%2fu", "/home/u"},
      {"a+b", "a+b"},                       // "+" stays
      {"100%", "100%"},                     // lone "%" stays
      {"%4", "%4"},
      {"%zz%41", "%zzA"},
      {"%%41", "%A"},
      {"%D8%AA%D9%82%D8%B1%D9%8A%D8%B1.pdf", "تقرير.pdf"},
      {"", ""},
  };
  for (const Case& c : cases) {
    auto r = percent_decode_utf8(c.in);
    ASSERT_TRUE(r.ok()) << c.in << ": " << r.error();
    EXPECT_EQ(r.value(), c.out) << c.in;
  }
}

TEST(PercentDecode, ReportsUtf8FaultsLikeTheDecoder) {
  struct Case { const char* in; const char* error; };
  // Indexes are offsets into the decoded bytes, so "ab%C3" faults at index 2. A complete but wrong
  // sequence reports how many bytes came before the fault, while input that ends mid-sequence
  // reports incomplete. Surrogates, overlong forms and values above U+10FFFF fail at their first
  // byte.
  const Case cases[] = {
      {"%FF", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ab%C3", "incomplete utf-8 byte sequence from index 2"},
      {"%C3%28", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"%E2%82", "incomplete utf-8 byte sequence from index 0"},
      {"%E2%82%28", "invalid utf-8 sequence of 2 bytes from index 0"},
      {"x%F0%9F%98%28", "invalid utf-8 sequence of 3 bytes from index 1"},
      {"%ED%A0%80", "invalid utf-8 sequence of 1 bytes from index 0"},   // surrogate
      {"%C0%AF", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
      {"%F4%90%80%80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
      {"%80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ok%F0%9F", "incomplete utf-8 byte sequence from index 2"},
  };
  for (const Case& c : cases) {
    auto r = percent_decode_utf8(c.in);
    ASSERT_FALSE(r.ok()) << c.in;
    EXPECT_EQ(r.error(), c.error) << c.in;
  }
}

TEST(PercentDecode, RoundTripsWhatEncodeUriComponentProduces) {
  // The page encodes every byte except letters, digits and - _ . ! ~ * ' ( ).
  const std::string path = "/home/u/ملف (1) 100%+x~!*'.pdf";
  std::string encoded;
  // The escaped bytes include "%", "+", spaces and every byte of the Arabic name, and decoding
  // must restore each one.
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::string("-_.!~*'()").find(static_cast<char>(c)) != std::string::npos) {
      encoded += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      encoded += buf;
    }
  }
  // Every byte of the encoded text is printable ASCII, so it passes the header check.
  EXPECT_TRUE(is_clean_header_value(encoded));
  EXPECT_EQ(percent_decode_utf8(encoded).value(), path);
}

TEST(HeaderValue, AllowsTabAndPrintableAsciiOnly) {
  // Tab and space are allowed, while DEL, line feed and non-ASCII bytes are rejected.
  EXPECT_TRUE(is_clean_header_value("a\tb ~"));
  EXPECT_FALSE(is_clean_header_value("a\nb"));
  EXPECT_FALSE(is_clean_header_value("\x7f"));
  EXPECT_FALSE(is_clean_header_value("تقرير"));
}

TEST(Utf8, ReplacesInvalidBytesForDisplay) {
  // A truncated sequence at the end becomes a single U+FFFD, like a lone invalid byte.
  EXPECT_EQ(to_valid_utf8("a\xff" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(to_valid_utf8("a\xE2\x82"), "a\xEF\xBF\xBD");
  EXPECT_EQ(to_valid_utf8("سلام"), "سلام");
}

}  // namespace
}  // namespace ozm
