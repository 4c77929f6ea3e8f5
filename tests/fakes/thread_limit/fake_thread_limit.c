// A system where a process may run at most KELDA_FAKE_THREAD_LIMIT threads at once, for a process
// started with this library in LD_PRELOAD: pthread_create then answers EAGAIN, as it does for an
// unprivileged user at `ulimit -u`, which does not bind root (and so not a test run as root).
// Without the variable, or with a value below 1, threads start as the system lets them.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

// The threads the process runs now, as the kernel counts them.
static int RunningThreads(void) {
  int threads = 0;
  FILE* status = fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  while (fgets(line, sizeof line, status))
    if (sscanf(line, "Threads: %d", &threads) == 1) break;
  fclose(status);
  return threads;
}

typedef int (*ThreadCreate)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
  const char* value = getenv("KELDA_FAKE_THREAD_LIMIT");
  const int limit = value ? atoi(value) : 0;
  if (limit > 0 && RunningThreads() >= limit) return EAGAIN;
  const ThreadCreate real = (ThreadCreate)dlsym(RTLD_NEXT, "pthread_create");
  return real(thread, attributes, start, argument);
}
