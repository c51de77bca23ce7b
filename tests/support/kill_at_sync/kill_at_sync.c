/* Preloaded into a process under test (Linux): counts its durable writes,
 * the calls of fsync, fdatasync, sync_file_range and syncfs that the
 * registry store (SQLite) and the file layer make, and kills the process
 * with SIGKILL at the N-th of them, before it is carried out, where N is the number in the
 * environment variable ZX_KILL_AT_SYNC. Without it the calls pass through.
 * A process killed there has written everything before that sync, and
 * nothing after it: what a crash at that moment leaves. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

static long syncs;

static void count_sync(void) {
  static long limit = -1;
  if (limit < 0) {
    const char* text = getenv("ZX_KILL_AT_SYNC");
    limit = text ? atol(text) : 0;
  }
  if (limit > 0 && __atomic_add_fetch(&syncs, 1, __ATOMIC_SEQ_CST) == limit) kill(getpid(), SIGKILL);
}

int fsync(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  count_sync();
  return real(fd);
}

int fdatasync(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  count_sync();
  return real(fd);
}

int sync_file_range(int fd, off_t offset, off_t count, unsigned int flags) {
  static int (*real)(int, off_t, off_t, unsigned int);
  if (!real) real = (int (*)(int, off_t, off_t, unsigned int))dlsym(RTLD_NEXT, "sync_file_range");
  count_sync();
  return real(fd, offset, count, flags);
}

int syncfs(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "syncfs");
  count_sync();
  return real(fd);
}
