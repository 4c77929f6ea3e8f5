// A process that meets a kernel without faccessat2 (Linux before 5.8): as the library is loaded,
// a seccomp filter makes that system call fail with ENOSYS, as such a kernel answers it, and lets
// every other call through. The C library then does what it does on such a kernel: a faccessat
// with AT_SYMLINK_NOFOLLOW (or AT_EACCESS in a set-user-ID program) is answered by fstatat and the
// permission bits alone, blind to an ACL; one with AT_EACCESS only goes to the older faccessat
// call, which asks the kernel. The filter stays for the programs the process starts.
//
// Where the filter cannot be installed, the process says so on standard error and goes on, so
// that a test sees why it did not meet the older kernel.
#define _GNU_SOURCE
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>

// The number is the same on every architecture since Linux 5.8; the filter knows x86-64 only.
enum { kFaccessat2 = 439 };

__attribute__((constructor)) static void WithoutFaccessat2(void) {
  struct sock_filter filter[] = {
      // Another architecture's calls (i386's, through int 0x80) are left alone.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kFaccessat2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
  // Without this, only a process with CAP_SYS_ADMIN may install a filter; with it, the process
  // and the programs it starts gain no rights by set-user-ID, which a test's host needs none of.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
    fprintf(stderr, "kelda_fake_no_faccessat2: no seccomp filter: %s\n", strerror(errno));
}
