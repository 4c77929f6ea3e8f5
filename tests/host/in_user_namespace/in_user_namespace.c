// in_user_namespace OUTSIDE COUNT COMMAND [ARGUMENT...]
//
// Runs COMMAND as root of a new user namespace that maps COUNT ids from OUTSIDE on, users and
// groups alike, to 0 on, as a rootless container's runtime maps the subordinate ids it was given
// (0:100000:65536, say): there, root is the user OUTSIDE outside, and the users and groups outside
// the range are not mapped in and show as the overflow ids (65534, as /proc/sys/kernel/overflowuid
// says), which are mapped in too, as ids of the container's own. Only root may map a range it
// is not, so root runs it. Ends as COMMAND ends: its exit code, or its signal.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

// Writes "0 <outside> <count>" into /proc/<child>/<map>; 0 where it was taken.
static int Map(pid_t child, const char* map, const char* outside, const char* count) {
  char path[64], line[64];
  snprintf(path, sizeof path, "/proc/%d/%s", (int)child, map);
  const int length = snprintf(line, sizeof line, "0 %s %s\n", outside, count);
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  const int written = fd >= 0 && write(fd, line, (size_t)length) == length;
  if (fd >= 0) close(fd);
  if (!written) fprintf(stderr, "in_user_namespace: %s: %s\n", path, strerror(errno));
  return written ? 0 : -1;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fputs("usage: in_user_namespace OUTSIDE COUNT COMMAND [ARGUMENT...]\n", stderr);
    return 2;
  }
  // The child says when its namespace exists, and waits for its maps.
  int made[2], mapped[2];
  if (pipe2(made, O_CLOEXEC) != 0 || pipe2(mapped, O_CLOEXEC) != 0) return 126;
  const pid_t child = fork();
  if (child < 0) return 126;
  char byte = 0;
  if (child == 0) {
    if (unshare(CLONE_NEWUSER) != 0) {
      fprintf(stderr, "in_user_namespace: unshare: %s\n", strerror(errno));
      _exit(126);
    }
    if (write(made[1], &byte, 1) != 1 || read(mapped[0], &byte, 1) != 1) _exit(126);
    if (setresgid(0, 0, 0) != 0 || setresuid(0, 0, 0) != 0) {
      fprintf(stderr, "in_user_namespace: root of the namespace: %s\n", strerror(errno));
      _exit(126);
    }
    execvp(argv[3], argv + 3);
    fprintf(stderr, "in_user_namespace: %s: %s\n", argv[3], strerror(errno));
    _exit(127);
  }
  close(made[1]);
  close(mapped[0]);
  // Only once both maps are written does the child go on; a closed pipe stops it.
  if (read(made[0], &byte, 1) == 1 && Map(child, "uid_map", argv[1], argv[2]) == 0 &&
      Map(child, "gid_map", argv[1], argv[2]) == 0)
    (void)!write(mapped[1], &byte, 1);
  close(mapped[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}
