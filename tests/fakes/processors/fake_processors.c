// A machine seen as having KELDA_FAKE_PROCESSORS processors, for a process started with this
// library in LD_PRELOAD: the calls that programs and runtimes count processors with answer that
// many (get_nprocs, which std::thread::hardware_concurrency asks; sysconf; and the affinity mask,
// which Mesa counts). Without the variable, or with a value below 1, each answers as the system
// does.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/sysinfo.h>
#include <unistd.h>

static int FakeProcessors(void) {
  const char* value = getenv("KELDA_FAKE_PROCESSORS");
  return value ? atoi(value) : 0;
}

int get_nprocs(void) {
  const int fake = FakeProcessors();
  if (fake > 0) return fake;
  int (*real)(void) = (int (*)(void))dlsym(RTLD_NEXT, "get_nprocs");
  return real();
}

int get_nprocs_conf(void) {
  const int fake = FakeProcessors();
  if (fake > 0) return fake;
  int (*real)(void) = (int (*)(void))dlsym(RTLD_NEXT, "get_nprocs_conf");
  return real();
}

long sysconf(int name) {
  const int fake = FakeProcessors();
  if (fake > 0 && (name == _SC_NPROCESSORS_ONLN || name == _SC_NPROCESSORS_CONF)) return fake;
  long (*real)(int) = (long (*)(int))dlsym(RTLD_NEXT, "sysconf");
  return real(name);
}

// The process's own mask only: another process's is that process's business.
int sched_getaffinity(pid_t pid, size_t size, cpu_set_t* mask) {
  int (*real)(pid_t, size_t, cpu_set_t*) =
      (int (*)(pid_t, size_t, cpu_set_t*))dlsym(RTLD_NEXT, "sched_getaffinity");
  const int fake = FakeProcessors();
  if (fake <= 0 || (pid != 0 && pid != getpid())) return real(pid, size, mask);
  if ((size_t)fake > size * 8) return real(pid, size, mask);
  CPU_ZERO_S(size, mask);
  for (int cpu = 0; cpu < fake; ++cpu) CPU_SET_S(cpu, size, mask);
  return 0;
}
