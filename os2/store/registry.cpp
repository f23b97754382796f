#include "store/internal.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/errors.h"
#include "base/syscalls.h"

namespace store {

// ---------------------------------------------------------------- opening the registry

namespace {

APIRET RootLocked(State& s) {
  if (s.root >= 0) return NO_ERROR;
  std::string path = s.root_path;
  if (path.empty()) path = "/dev/shm/tolvanes-" + std::to_string(geteuid());
  return OpenRoot(path, &s.root);
}

void InitHeader(State& s) {
  Header* h = H(s);
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&h->lock, &a);
  for (uint64_t i = 0; i < kProcesses; ++i) pthread_mutex_init(&Slot(s, i)->m, &a);
  pthread_mutexattr_destroy(&a);
  h->version = kVersion;
  h->file_size.store(kFirstSegment, std::memory_order_relaxed);
  h->bump = kHeapOff;
  std::atomic_thread_fence(std::memory_order_release);
  h->magic = kMagic;
}

constexpr uint64_t kSweepPerOpen = 4096;

// ftruncate and fallocate of a new registry, retried when a signal comes in between (a
// fallocate of many pages checks for one as it goes).
bool Resize(int fd, off_t size) {
  int r;
  do {
    r = base::Sys().ftruncate(fd, size);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}
bool Allocate(int fd, off_t size) {
  int r;
  do {
    r = base::Sys().fallocate(fd, 0, 0, size);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

}  // namespace

// Maps the registry, making it when this is the first process of the user to look (then
// whatever an earlier generation of processes left is cleared in one go).
APIRET OpenRegistry(State& s) {
  if (s.base) return NO_ERROR;
  APIRET rc = RootLocked(s);
  if (rc != NO_ERROR) return rc;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    Fd fd(base::RobustOpenAt(s.root, "registry", O_RDWR | O_CREAT | O_NOFOLLOW, 0600));
    if (!fd.ok()) return base::ErrorFromErrno(base::Failed::kNoFollow, errno);
    struct stat st;
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
      return ERROR_ACCESS_DENIED;
    bool alone = Lock(fd.get(), F_WRLCK, kPresentByte) == 0;
    if (alone) {
      // Nobody else has it open: every object in it is dead. Start afresh.
      if (!Resize(fd.get(), 0) || !Resize(fd.get(), off_t(kFirstSegment)))
        return base::ErrorFromErrno(base::Failed::kMemFile, errno);
      // The header, numbers and process slots are written from the start: their memory now
      // (see Reserve).
      if (!Allocate(fd.get(), off_t(kIndexOff)) && errno != EOPNOTSUPP)
        return base::ErrorFromErrno(base::Failed::kMemFile, errno);
    } else if (Lock(fd.get(), F_RDLCK, kPresentByte, true) != 0) {
      // Waits while another process starts it afresh.
      return base::ErrorFromErrno(base::Failed::kLock, errno);
    }
    // Something removed or replaced the file while we opened it: the one under the name is
    // the one everybody else will use.
    struct stat named;
    if (fstat(fd.get(), &st) != 0 ||
        fstatat(s.root, "registry", &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_ino != st.st_ino || named.st_dev != st.st_dev) {
      sched_yield();
      continue;
    }
    if (uint64_t(st.st_size) < kFirstSegment) {
      sched_yield();  // the last process left while we looked: try again
      continue;
    }
    // The first segment now; the rest as the file has them (MapUpTo).
    void* p = base::Sys().mmap(nullptr, kFirstSegment, PROT_READ | PROT_WRITE,
                               MAP_SHARED | MAP_NORESERVE, fd.get(), 0);
    if (p == MAP_FAILED) return base::ErrorFromErrno(base::Failed::kMap, errno);
    s.base = static_cast<char*>(p);
    if (alone) {
      InitHeader(s);
      Lock(fd.get(), F_RDLCK, kPresentByte);  // our exclusive lock becomes a shared one
    }
    Header* h = H(s);
    uint64_t size = h->file_size.load(std::memory_order_acquire);
    if (h->magic == kMagic && h->version == kVersion && size >= kFirstSegment &&
        size <= kMaxFileSize) {
      s.fd = fd.release();
      s.segment[0].store(s.base, std::memory_order_release);
      s.mapped = kFirstSegment;
      ClaimSlot(s);
      if (!alone) {
        // Objects whose last holder was killed and that nobody met since may still be here.
        // Each process that starts looks at the next part of the index and frees them, so
        // they go in time without any one start paying for a look at all (whose records it
        // would have to bring into its memory first).
        RegistryLock reg(s);
        if (!reg.ok()) return NO_ERROR;  // the next process sweeps instead
        uint64_t from = H(s)->sweep_at % kSlots;
        H(s)->sweep_at = (from + kSweepPerOpen) % kSlots;
        SweepLocked(s, from, from + kSweepPerOpen);
      }
      return NO_ERROR;
    }
    uint32_t magic = h->magic;
    munmap(p, kFirstSegment);
    s.base = nullptr;
    // Magic 0: the last process gave its memory back as we came in; start again. Anything
    // else is a registry of another build in use.
    if (magic != 0 || alone) return ERROR_INVALID_HANDLE;
    sched_yield();
  }
  return ERROR_BUSY;
}

APIRET OpenRoot(const std::string& path, int* dirfd) {
  *dirfd = -1;
  // A file or a link loop where the folder should be is refused like a planted link.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return base::ErrorFromErrno(base::Failed::kNoFollow, errno);
  Fd fd(base::RobustOpen(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
  // ELOOP, ENOTDIR: a link or a file, never followed
  if (!fd.ok()) return base::ErrorFromErrno(base::Failed::kNoFollow, errno);
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    return ERROR_ACCESS_DENIED;
  if ((st.st_mode & 077) != 0 && fchmod(fd.get(), 0700) != 0) return ERROR_ACCESS_DENIED;
  *dirfd = fd.release();
  return NO_ERROR;
}

}  // namespace store
