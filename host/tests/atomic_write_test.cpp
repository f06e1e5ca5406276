/*
 * Tests the visible contract of atomic_write: the target is replaced, and the sibling temporary
 * named after the target with ".ozmtmp" appended is gone afterwards. Each failure leaves the
 * target as it was and reports either the operating system's "message (os error N)" text or the
 * module's own wording.
 */
#include "atomic_write.h"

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

TEST(AtomicWrite, ReplacesTheTargetAndLeavesNoTemporary) {
  TempDir dir;
  write_text(dir / "r.pdf", "old");
  // A stale temporary left from an earlier run must not block the write.
  write_text(dir / "r.pdf.ozmtmp", "stale leftover");
  ASSERT_TRUE(atomic_write(dir / "r.pdf", bytes_of("new content")).ok());
  EXPECT_EQ(read_text(dir / "r.pdf"), "new content");
  EXPECT_FALSE(exists(dir / "r.pdf.ozmtmp"));
  // Empty data still creates an empty file.
  ASSERT_TRUE(atomic_write(dir / "empty.txt", {}).ok());
  EXPECT_EQ(read_text(dir / "empty.txt"), "");
}

TEST(AtomicWrite, FailuresLeaveTheTargetUntouched) {
  TempDir dir;
  write_text(dir / "ro.pdf", "original");
  ::chmod((dir / "ro.pdf").c_str(), 0444);
  ::mkdir((dir / "dir.pdf").c_str(), 0755);
  write_text(dir / "plainfile", "x");
  struct Case { std::string target; std::string error; };
  // A read-only target is refused with error 13 even though its folder is writable. A regular file
  // standing where a folder should be is reported as a missing folder.
  const Case cases[] = {
      {dir / "ro.pdf", "Permission denied (os error 13)"},
      {dir / "missing/x.pdf", "folder does not exist: " + (dir / "missing")},
      {dir / "plainfile/x.pdf", "folder does not exist: " + (dir / "plainfile")},
      {"", "invalid target path"},
      {"/", "invalid target path"},
      {dir / "dir.pdf", "Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    auto r = atomic_write(c.target, bytes_of("replacement"));
    ASSERT_FALSE(r.ok()) << c.target;
    EXPECT_EQ(r.error(), c.error) << c.target;
    // No failure may leave a temporary behind; an empty target has no sibling name to check.
    if (!c.target.empty()) EXPECT_FALSE(exists(c.target + ".ozmtmp")) << c.target;
  }
  EXPECT_EQ(read_text(dir / "ro.pdf"), "original");
  // A failed write must not create the missing folder.
  EXPECT_FALSE(exists(dir / "missing"));
}

TEST(AtomicWrite, FollowsTheTemporaryNamingRule) {
  TempDir dir;
  // A folder squatting on the temporary name makes the write fail cleanly.
  ::mkdir((dir / "report.pdf.ozmtmp").c_str(), 0755);
  write_text(dir / "report.pdf", "old");
  // With a folder on the temporary name the temporary cannot be made, so the write fails and the
  // target keeps "old".
  auto r = atomic_write(dir / "report.pdf", bytes_of("new"));
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(read_text(dir / "report.pdf"), "old");
}

}  // namespace
}  // namespace ozm
