/*
 * Tests path_extension and has_extension, which take the extension from a path's last component,
 * and launch_path_list, which turns program arguments into the list of existing PDF files to open.
 * The fixture fills a TempDir with PDFs, a text file, a dot-file, a folder named like a PDF and an
 * Arabic-named PDF.
 */
#include "launch_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_files.h"

namespace ozm {
namespace {

using testing::TempDir;
using testing::write_text;

TEST(PathExtension, FollowsTheLastComponentRule) {
  struct Case { const char* path; std::optional<std::string> ext; };
  // The extension is the text after the last dot of the last component. There is none when that
  // dot is the first character, or for "." and ".." components, and a trailing separator is
  // skipped. A trailing dot gives an empty string rather than none. In "..pdf" the last dot is at
  // index 1, so the extension is "pdf".
  const Case cases[] = {
      {"a.pdf", "pdf"},
      {"dir/Report.PDF", "PDF"},
      {"/x/archive.tar.gz", "gz"},
      {".pdf", std::nullopt},          // only dot is the first character
      {"dir/.hidden", std::nullopt},
      {"..", std::nullopt},
      {"a/..", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
      {"noext", std::nullopt},
      {"trailing.", ""},
      {"..pdf", "pdf"},                // two dots: the last one counts
      {"folder.pdf/", "pdf"},          // a trailing separator is not a component
      {"a.b/c", std::nullopt},
      {"x/.", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(path_extension(c.path), c.ext) << c.path;
}

TEST(PathExtension, MatchesAsciiCaseOnly) {
  // Only ASCII case is ignored, and the whole extension must match, so "pdfx" and "pd" fail.
  EXPECT_TRUE(has_extension("a.PdF", "pdf"));
  EXPECT_TRUE(has_extension("page.JPEG", "jpeg"));
  EXPECT_FALSE(has_extension("a.pdfx", "pdf"));
  EXPECT_FALSE(has_extension("a.pd", "pdf"));
  EXPECT_FALSE(has_extension(".pdf", "pdf"));
}

class LaunchPathList : public ::testing::Test {
 protected:
  void SetUp() override {
    write_text(dir / "a.pdf", "%PDF-1.4");
    write_text(dir / "Report.PDF", "%PDF-1.4");
    write_text(dir / "notes.txt", "text");
    write_text(dir / ".pdf", "%PDF-1.4");
    ::mkdir((dir / "scan.pdf").c_str(), 0755);
    write_text(dir / "تقرير.pdf", "%PDF-1.4");
  }
  TempDir dir;
};

TEST_F(LaunchPathList, KeepsExistingPdfFilesInArgumentOrder) {
  const std::string d = dir.path();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> cwd;
    std::vector<std::string> expected;
  };
  // The first argument is always the program and is skipped, as are arguments starting with "-". A
  // relative path is joined onto cwd with a single slash, and an absolute path is kept without
  // resolving "..". Folders, dot-files, missing files and non-PDFs are dropped. With no cwd,
  // "a.pdf" is checked as it stands against the process's own folder, where it does not exist.
  const Case cases[] = {
      {"no arguments", {"prog"}, d, {}},
      {"only options", {"prog", "--x", "-"}, d, {}},
      {"relative joined onto cwd", {"prog", "Report.PDF"}, d, {d + "/Report.PDF"}},
      {"cwd with trailing slash", {"prog", "a.pdf"}, d + "/", {d + "/a.pdf"}},
      {"absolute unchanged, no .. resolution", {"prog", d + "/../" + d.substr(d.rfind('/') + 1) + "/a.pdf"}, "/nowhere",
       {d + "/../" + d.substr(d.rfind('/') + 1) + "/a.pdf"}},
      {"folder, dot-file, missing, text dropped",
       {"prog", "scan.pdf", ".pdf", "missing.pdf", "notes.txt", "a.pdf"}, d, {d + "/a.pdf"}},
      {"three in order", {"prog", "Report.PDF", "a.pdf", "تقرير.pdf"}, d,
       {d + "/Report.PDF", d + "/a.pdf", d + "/تقرير.pdf"}},
      {"option-looking file skipped", {"prog", "-a.pdf", "a.pdf"}, d, {d + "/a.pdf"}},
      {"first argument is the program", {d + "/a.pdf"}, d, {}},
      {"no cwd: relative taken as is", {"prog", "a.pdf"}, std::nullopt, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(launch_path_list(c.args, c.cwd), c.expected) << c.name;
}

TEST_F(LaunchPathList, NonUnicodeBytesBecomeReplacementCharacters) {
  // The file is found through its raw bytes, but the returned path has U+FFFD in place of the
  // invalid 0xFF byte.
  const std::string odd = dir / "bad\xff.pdf";
  write_text(odd, "%PDF-1.4");
  EXPECT_EQ(launch_path_list({"prog", odd}, std::nullopt),
            std::vector<std::string>{dir / "bad\xEF\xBF\xBD.pdf"});
}

TEST_F(LaunchPathList, FollowsLinks) {
  ASSERT_EQ(::symlink((dir / "a.pdf").c_str(), (dir / "link.pdf").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "gone").c_str(), (dir / "dangling.pdf").c_str()), 0);
  // A link is kept under its own name rather than its target, and a dangling link is dropped
  // because its target is missing.
  EXPECT_EQ(launch_path_list({"prog", "link.pdf", "dangling.pdf"}, dir.path()),
            std::vector<std::string>{dir / "link.pdf"});
}

}  // namespace
}  // namespace ozm
