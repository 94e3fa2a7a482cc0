// Whose a tagged file is: a living process's tag is never judged ended, also where the system
// cannot show it (a process number space without a /proc of its own shows another space's
// processes under those numbers).
#include "platform/vcl/holder_tag.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace vcl {
namespace {

// Runs fn in a child process; answers its exit code (-1: it did not end by itself).
template <typename Fn>
int InChild(Fn fn) {
  const pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HolderTagTest, ALivingNeighbourIsNotEndedInASpaceWithoutItsOwnProc) {
  // 0: judged living; 1: judged ended; 2: no new number space here; 3: the road broke.
  const int judged = InChild([] {
    if (unshare(CLONE_NEWPID) != 0) return 2;
    int tags[2], hold[2];
    if (pipe(tags) != 0 || pipe(hold) != 0) return 3;
    // X, the space's first process, tags a file and lives on until told.
    const pid_t x = fork();
    if (x == 0) {
      const std::string tag = OwnedTempTag();
      if (write(tags[1], tag.data(), tag.size()) != static_cast<ssize_t>(tag.size())) _exit(3);
      close(tags[1]);
      char ignored;
      close(hold[1]);
      while (read(hold[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(tags[1]);
    close(hold[0]);
    char text[128] = {};
    ssize_t got = 0;
    for (ssize_t n; (n = read(tags[0], text + got, sizeof text - 1 - got)) > 0;) got += n;
    // Y, X's neighbour in the space, judges X's tag.
    const std::string tag(text, static_cast<size_t>(got));
    const pid_t y = fork();
    if (y == 0) _exit(tag.empty() ? 3 : TagOfEndedProcess(tag) ? 1 : 0);
    int status = 0;
    waitpid(y, &status, 0);
    close(hold[1]);
    waitpid(x, nullptr, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
  });
  if (judged == 2) GTEST_SKIP() << "no new process number space can be made here";
  EXPECT_EQ(judged, 0) << "a living neighbour's tag was judged ended";
  // A process of this space that ended is still told as ended.
  std::string ended;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t gone = fork();
  if (gone == 0) {
    const std::string tag = OwnedTempTag();
    (void)!write(pipeFds[1], tag.data(), tag.size());
    _exit(0);
  }
  close(pipeFds[1]);
  char text[128] = {};
  ASSERT_GT(read(pipeFds[0], text, sizeof text - 1), 0);
  close(pipeFds[0]);
  waitpid(gone, nullptr, 0);
  EXPECT_TRUE(TagOfEndedProcess(text));
  EXPECT_FALSE(TagOfEndedProcess(OwnedTempTag()));
}

}  // namespace
}  // namespace vcl
