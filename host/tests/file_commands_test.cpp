/*
 * Tests the file commands reached through the bridge: reading and writing PDFs, writing export
 * files, modification times, existence checks, the launch file list and the performance log. It
 * also tests run_file_command, which dispatches a Request to these commands with a FileCommandEnv.
 * The fixture gives each test a fresh TempDir. Each result is an Answer whose kind says whether
 * json, bytes or error is filled.
 */
#include "file_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_files.h"

namespace ozm {
namespace {

using testing::TempDir;
using testing::bytes_of;
using testing::exists;
using testing::read_text;
using testing::write_text;

// Builds a raw-body request with the target path in a header. header_name lets a test try another
// spelling, and nullopt leaves the header out.
Request raw_request(const std::string& command, const std::string& body, std::optional<std::string> x_path,
                    const std::string& header_name = "x-path") {
  Request r;
  r.command = command;
  r.raw = true;
  r.body = bytes_of(body);
  if (x_path) r.headers[header_name] = *x_path;
  return r;
}

Request json_request(const std::string& command, Json args) {
  Request r;
  r.command = command;
  r.args = std::move(args);
  return r;
}

// ftruncate extends the file without writing data, so files of a gigabyte or more are made
// quickly.
void make_sparse(const std::string& path, off_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

class FileCommands : public ::testing::Test {
 protected:
  // Pins argv, cwd, the perf log folder and the clock, so answers are predictable; 1700000000
  // shows up as the log record prefix.
  FileCommandEnv env() {
    FileCommandEnv e;
    e.args = {"prog"};
    e.cwd = dir.path();
    e.perf_log_dir = dir / "data/com.ozm.reader";
    e.now_seconds = [] { return int64_t{1700000000}; };
    return e;
  }
  TempDir dir;
};

TEST_F(FileCommands, ReadPdfChecksBeforeReading) {
  write_text(dir / "a.PDF", "%PDF-1.7 body");
  ::mkdir((dir / "x.pdf").c_str(), 0755);
  struct Case { std::string path; std::string error; };
  // The extension is checked first, so a missing .txt file still gives "not a PDF file". A folder
  // named x.pdf is "not a file", and ".pdf" alone has no extension.
  const Case cases[] = {
      {dir / "notes.txt", "not a PDF file"},       // even though it does not exist
      {dir / "x.pdf", "not a file"},
      {dir / "missing.pdf", "No such file or directory (os error 2)"},
      {dir / ".pdf", "not a PDF file"},
  };
  for (const Case& c : cases) {
    Answer a = read_pdf(c.path);
    ASSERT_EQ(a.kind, Answer::Kind::Error) << c.path;
    EXPECT_EQ(a.error, c.error) << c.path;
  }
  // The extension check ignores case, so a.PDF is read.
  Answer ok = read_pdf(dir / "a.PDF");
  ASSERT_EQ(ok.kind, Answer::Kind::Bytes);
  EXPECT_EQ(ok.bytes, bytes_of("%PDF-1.7 body"));
}

TEST_F(FileCommands, ReadPdfLimitIsOneGibInclusive) {
  // 1073741825 bytes is one byte over 1 GiB and is refused, yet shows as 1024 MB, so the MB figure
  // rounds down; 3 GiB plus 5 bytes shows as 3072.
  make_sparse(dir / "big.pdf", 1073741825);
  Answer too_big = read_pdf(dir / "big.pdf");
  ASSERT_EQ(too_big.kind, Answer::Kind::Error);
  EXPECT_EQ(too_big.error, "file too large (1024 MB, max 1024 MB)");
  make_sparse(dir / "bigger.pdf", 3LL * 1073741824 + 5);
  EXPECT_EQ(read_pdf(dir / "bigger.pdf").error, "file too large (3072 MB, max 1024 MB)");
  // Exactly 1073741824 bytes is accepted, so the limit is inclusive.
  make_sparse(dir / "limit.pdf", 1073741824);
  Answer at_limit = read_pdf(dir / "limit.pdf");
  ASSERT_EQ(at_limit.kind, Answer::Kind::Bytes);
  EXPECT_EQ(at_limit.bytes.size(), 1073741824u);
}

TEST_F(FileCommands, WritePdfRefusals) {
  const std::string target = dir / "out.pdf";
  struct Case { const char* name; Request request; std::string error; };
  Request as_json = json_request("write_pdf", {{"path", target}});
  // A line feed or raw non-ASCII byte in the header counts as a missing header. UTF-8 faults are
  // indexed in the decoded bytes, so in "a%D8" the fault is at index 1. The four bytes "%PDF" are
  // refused, while the next test accepts the five bytes "%PDF-".
  const Case cases[] = {
      {"JSON form", as_json, "expected raw body"},
      {"no header", raw_request("write_pdf", "%PDF-1.4", std::nullopt), "missing x-path header"},
      {"header with a line feed", raw_request("write_pdf", "%PDF-1.4", "a\n.pdf"), "missing x-path header"},
      {"header with raw UTF-8", raw_request("write_pdf", "%PDF-1.4", "ملف.pdf"), "missing x-path header"},
      {"bad percent-encoded UTF-8", raw_request("write_pdf", "%PDF-1.4", "%FF.pdf"),
       "invalid utf-8 sequence of 1 bytes from index 0"},
      {"truncated UTF-8", raw_request("write_pdf", "%PDF-1.4", "a%D8"), "incomplete utf-8 byte sequence from index 1"},
      {"not .pdf", raw_request("write_pdf", "%PDF-1.4", dir / "out.txt"), "target must be a .pdf file"},
      {"four bytes", raw_request("write_pdf", "%PDF", target), "refusing to write: data is not a PDF"},
      {"not a PDF", raw_request("write_pdf", "hello world", target), "refusing to write: data is not a PDF"},
      {"missing folder", raw_request("write_pdf", "%PDF-1.4", dir / "nope/out.pdf"),
       "folder does not exist: " + (dir / "nope")},
  };
  for (const Case& c : cases) {
    Answer a = write_pdf(c.request);
    ASSERT_EQ(a.kind, Answer::Kind::Error) << c.name;
    EXPECT_EQ(a.error, c.error) << c.name;
  }
  // No refusal created the target or the missing folder.
  EXPECT_FALSE(exists(target));
  EXPECT_FALSE(exists(dir / "nope"));
}

TEST_F(FileCommands, WritePdfWritesFiveByteMinimumAndArabicNames) {
  const std::string arabic = dir / "تقرير نهائي.pdf";
  std::string encoded;
  // Percent-encodes every byte except ASCII letters and digits, so "/" becomes %2F and each byte
  // of the Arabic name gets its own escape.
  for (unsigned char c : arabic) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%%%02X", c);
    encoded += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(buf);
  }
  // A header stored as "X-Path" is not found, because the lookup uses the lower-case name.
  Answer a = write_pdf(raw_request("write_pdf", "%PDF-", encoded, "X-Path"));
  ASSERT_EQ(a.kind, Answer::Kind::Error) << "header names are stored in lower case by the bridge";
  a = write_pdf(raw_request("write_pdf", "%PDF-", encoded));
  ASSERT_EQ(a.kind, Answer::Kind::Json) << a.error;
  // A successful write answers JSON null.
  EXPECT_TRUE(a.json.is_null());
  EXPECT_EQ(read_text(arabic), "%PDF-");
  EXPECT_FALSE(exists(arabic + ".ozmtmp"));
}

TEST_F(FileCommands, WriteFileAcceptsFourExportTypes) {
  struct Case { const char* name; bool ok; };
  // The four accepted extensions match in any case; the body is written without inspection.
  const Case cases[] = {{"page.JPEG", true}, {"a.txt", true}, {"b.png", true}, {"c.Jpg", true},
                        {"page.gif", false}, {"x.pdf", false}, {"noext", false}};
  for (const Case& c : cases) {
    Answer a = write_file(raw_request("write_file", "not inspected", dir / c.name));
    if (c.ok) {
      EXPECT_EQ(a.kind, Answer::Kind::Json) << c.name << ": " << a.error;
      EXPECT_EQ(read_text(dir / c.name), "not inspected");
    } else {
      EXPECT_EQ(a.error, "unsupported export type") << c.name;
      EXPECT_FALSE(exists(dir / c.name));
    }
  }
  EXPECT_EQ(write_file(json_request("write_file", Json::object())).error, "expected raw body");
}

TEST_F(FileCommands, MtimeAndExistsNeverFail) {
  write_text(dir / "a.pdf", "x");
  ::mkdir((dir / "folder").c_str(), 0755);
  // The second timespec is the modification time: 1700000000 s plus 123456789 ns gives
  // 1700000000123 ms, with the sub-millisecond part dropped.
  struct timespec times[2] = {{0, 0}, {1700000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a.pdf").c_str(), times, 0), 0);
  EXPECT_EQ(file_mtime_ms(dir / "a.pdf"), 1700000000123);
  EXPECT_EQ(file_mtime_ms(dir / "missing"), 0);
  // A time before 1970 reads as 0, the same answer as a missing file.
  struct timespec before_1970[2] = {{0, 0}, {-5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a.pdf").c_str(), before_1970, 0), 0);
  EXPECT_EQ(file_mtime_ms(dir / "a.pdf"), 0);
  EXPECT_TRUE(file_exists(dir / "a.pdf"));
  // Only regular files count, so a folder is reported as not existing.
  EXPECT_FALSE(file_exists(dir / "folder"));
  EXPECT_FALSE(file_exists(dir / "missing"));
  EXPECT_FALSE(file_exists(""));
}

TEST_F(FileCommands, DispatchAnswersEachCommandInItsForm) {
  write_text(dir / "a.pdf", "%PDF-1");
  auto e = env();
  EXPECT_EQ(run_file_command(json_request("file_exists", {{"path", dir / "a.pdf"}}), e).json, true);
  EXPECT_TRUE(run_file_command(json_request("file_mtime", {{"path", dir / "a.pdf"}}), e).json.is_number());
  EXPECT_EQ(run_file_command(json_request("initial_files", Json::object()), e).json, Json::array());
  // The program name, the option and the missing file are dropped; a.pdf is joined onto cwd.
  e.args = {"prog", "a.pdf", "--flag", "missing.pdf"};
  EXPECT_EQ(run_file_command(json_request("initial_files", Json::object()), e).json, Json::array({dir / "a.pdf"}));
  // Computed anew at each call.
  ::unlink((dir / "a.pdf").c_str());
  // With a.pdf deleted, the same arguments now give an empty list.
  EXPECT_EQ(run_file_command(json_request("initial_files", Json::object()), e).json, Json::array());
  Answer logged = run_file_command(json_request("perf_log", {{"line", "boot 12ms"}}), e);
  EXPECT_TRUE(logged.json.is_null()) << logged.error;
  // The folder is created, and the record is the clock's seconds, a space, the line and a newline.
  EXPECT_EQ(read_text(dir / "data/com.ozm.reader/perf.log"), "1700000000 boot 12ms\n");
  write_text(dir / "any.bin", "abc");
  // fs_read_file answers bytes without a PDF check.
  EXPECT_EQ(run_file_command(json_request("fs_read_file", {{"path", dir / "any.bin"}}), e).bytes, bytes_of("abc"));
  EXPECT_EQ(run_file_command(json_request("fs_exists", {{"path", dir.path()}}), e).json, true);
  // fs_write_file takes its data as a raw body, like write_pdf.
  EXPECT_EQ(run_file_command(raw_request("fs_write_file", "data", dir / "any.dat"), e).kind, Answer::Kind::Json);
  EXPECT_EQ(read_text(dir / "any.dat"), "data");
}

TEST_F(FileCommands, PerfLogFailsWhenItsFolderCannotBeMade) {
  write_text(dir / "file", "x");
  auto e = env();
  // A folder cannot be made under a regular file, so the command fails with ENOTDIR, error 20.
  e.perf_log_dir = dir / "file/sub";
  Answer a = run_file_command(json_request("perf_log", {{"line", "x"}}), e);
  ASSERT_EQ(a.kind, Answer::Kind::Error);
  EXPECT_EQ(a.error, "Not a directory (os error 20)");
}

}  // namespace
}  // namespace ozm
