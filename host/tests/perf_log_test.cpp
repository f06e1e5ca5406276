/*
 * Tests clean_perf_line, which drops control characters and then cuts the line to 500 characters.
 * It also tests append_perf_log, which creates the folder, appends "seconds line" records and
 * starts the file over once it has grown past 512 KiB.
 */
#include "perf_log.h"

#include <gtest/gtest.h>

#include "test_files.h"

namespace ozm {
namespace {

using testing::TempDir;
using testing::read_text;
using testing::write_text;

TEST(PerfLog, CleansControlCharactersAndCutsAt500) {
  struct Case { std::string in; std::string out; };
  // "ب" takes two bytes in UTF-8, so 500 characters are 1000 bytes.
  const std::string arabic600 = [] { std::string s; for (int i = 0; i < 600; ++i) s += "ب"; return s; }();
  const std::string arabic500 = arabic600.substr(0, 500 * 2);
  const Case cases[] = {
      {"open\tfile\nread 5ms\r", "openfileread 5ms"},
      {std::string("a\0b", 3), "ab"},
      {"x\x7f" "y\xC2\x80z\xC2\x9F" "\xC2\xA0", "xyz\xC2\xA0"},  // U+00A0 is kept
      {std::string(600, 'a'), std::string(500, 'a')},
      {arabic600, arabic500},                                     // characters, not bytes
      {std::string(10, '\n') + std::string(500, 'c'), std::string(500, 'c')},  // counted after cleaning
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_perf_line(c.in), c.out);
}

TEST(PerfLog, AppendsRecordsAndStartsOverPast512KiB) {
  TempDir dir;
  const std::string folder = dir / "deep/com.ozm.reader";
  ASSERT_TRUE(append_perf_log(folder, "first", 42).ok());
  // A negative timestamp is written as 0, and the tab is removed.
  ASSERT_TRUE(append_perf_log(folder, "second\tline", -3).ok());
  EXPECT_EQ(read_text(folder + "/perf.log"), "42 first\n0 secondline\n");

  write_text(folder + "/perf.log", std::string(524288, 'x'));
  // "1 kept\n" adds 7 bytes to the 524288 already there; the next append sees the file over the
  // limit and starts it over.
  ASSERT_TRUE(append_perf_log(folder, "kept", 1).ok());  // exactly 512 KiB: not over yet
  EXPECT_EQ(read_text(folder + "/perf.log").size(), 524288u + 7);
  ASSERT_TRUE(append_perf_log(folder, "fresh", 2).ok());
  EXPECT_EQ(read_text(folder + "/perf.log"), "2 fresh\n");
}

}  // namespace
}  // namespace ozm
