// A process killed at any moment of an atomic write leaves the target whole: either the old
// or the new content, never a mix.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "atomic_write.h"
#include "test_files.h"

namespace ozm {
namespace {

std::vector<uint8_t> pdf_of(size_t size, uint8_t fill) {
  std::vector<uint8_t> v(size, fill);
  const char head[] = "%PDF-1.7\n";
  std::copy(head, head + 9, v.begin());
  return v;
}

TEST(AtomicWriteKill, TargetIsAlwaysOldOrNew) {
  testing::TempDir dir;
  const std::string target = dir / "large.pdf";
  const auto old_content = pdf_of(3u << 20, 'o');
  const auto new_content = pdf_of(5u << 20, 'n');
  const std::string old_text(old_content.begin(), old_content.end());
  const std::string new_text(new_content.begin(), new_content.end());

  // How long one write takes here, so kills land across the whole write.
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(atomic_write(target, old_content).ok());
  const auto write_us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();

  std::mt19937 rng(20240601);
  std::uniform_int_distribution<long> delay(0, std::max<long>(write_us * 3 / 2, 2000));
  int saw_old = 0, saw_new = 0;
  bool target_is_old = true;
  for (int trial = 0; trial < 200; ++trial) {
    if (!target_is_old) ASSERT_TRUE(atomic_write(target, old_content).ok());
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto r = atomic_write(target, new_content);
      ::_exit(r.ok() ? 0 : 1);
    }
    // Every twentieth write runs to its end, so a completed write is checked on a busy machine too.
    if (trial % 20 != 19) {
      std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
      ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string now = testing::read_text(target);
    target_is_old = now == old_text;
    if (target_is_old) ++saw_old;
    else if (now == new_text) ++saw_new;
    else FAIL() << "trial " << trial << ": target holds " << now.size() << " bytes of mixed content";
  }
  // Both outcomes should occur, or the kills did not land inside the write.
  EXPECT_GT(saw_old, 0);
  EXPECT_GT(saw_new, 0);
  std::printf("kills: %d left the old content, %d the new\n", saw_old, saw_new);
}

}  // namespace
}  // namespace ozm
