// Opening text files for reading, and writing a file whole: the new content goes into a file beside the old one and replaces it
// by a rename, which the kernel makes in one step, once every byte is in.
#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/syscalls.h"
#include "doscalls/interrupt.h"
#include "tv/files.h"

using base::ErrorFromErrno;
using base::RobustOpen;


namespace doscalls {
namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows symbolic links to the file they lead to, which may not exist yet (a link to a
// file that is still to be written). False with errno set for a loop or an unreadable link.
bool ResolveLinks(std::string path, std::string* target, struct stat* st, bool* exists) {
  for (int hops = 0; hops < 40; ++hops) {
    if (lstat(path.c_str(), st) != 0) {
      if (errno != ENOENT) return false;
      *exists = false;
      *target = path;
      return true;
    }
    if (!S_ISLNK(st->st_mode)) {
      *exists = true;
      *target = path;
      return true;
    }
    std::vector<char> buf(256);
    for (;;) {
      ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
      if (n < 0) return false;
      if (size_t(n) < buf.size()) {
        std::string link(buf.data(), size_t(n));
        path = (!link.empty() && link[0] == '/') ? link : FolderOf(path) + "/" + link;
        break;
      }
      buf.resize(buf.size() * 2);
    }
  }
  errno = ELOOP;
  return false;
}

// A name beside the target that no other writer uses: the process, a counter and random
// bits, and O_EXCL in case the name is taken all the same. It starts with a period, so
// listings and wildcard searches pass over it while it is being written.
int CreateBeside(const std::string& target, mode_t mode, std::string* temp) {
  static std::atomic<uint32_t> counter{0};
  std::string folder = FolderOf(target);
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint32_t noise = 0;
    if (getrandom(&noise, sizeof noise, GRND_NONBLOCK) != sizeof noise) noise = 0;
    char name[80];
    std::snprintf(name, sizeof name, "/.tolvanes-%ld-%u-%08x.part", long(getpid()),
                  unsigned(counter.fetch_add(1)), unsigned(noise));
    *temp = folder + name;
    int fd = RobustOpen(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool CloseChecked(int fd) {
  // Linux closes the descriptor even when close reports an error; never retry it.
  return ::close(fd) == 0 || errno == EINTR;
}

// A FIFO or a socket is read through these, so that a reader waiting for a writer (or for
// the writer's next bytes) can be halted or killed: the descriptor is non-blocking, and a
// read that would block waits in poll for a slice at a time and looks at the thread's flag
// between slices. Until a writer has opened a FIFO, Linux's poll reports nothing on it, so
// the reader waits for the writer as a blocking open would, but can still be stopped.
ssize_t ReadWaitingForWriter(void* cookie, char* buf, size_t size) {
  int fd = int(reinterpret_cast<intptr_t>(cookie));
  os2::WatchHalts();
  for (;;) {
    if (InterruptPending()) {
      errno = EINTR;
      return -1;
    }
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, kInterruptSliceMs);
    if (ready < 0 && errno != EINTR) return -1;
    if (ready <= 0) {
      os2::WatchHalts();
      continue;
    }
    ssize_t n = ::read(fd, buf, size);
    if (n >= 0) return n;
    if (errno != EAGAIN && errno != EINTR) return -1;
  }
}

int CloseWaitingForWriter(void* cookie) {
  return ::close(int(reinterpret_cast<intptr_t>(cookie)));
}

}  // namespace

}  // namespace doscalls

namespace os2 {

APIRET OpenTextFile(const char* name, std::FILE** file) {
  *file = nullptr;
  std::string host;
  APIRET rc = HostPath(name, &host);
  if (rc != NO_ERROR) return rc;
  if (host.empty()) return ERROR_PATH_NOT_FOUND;
  // Non-blocking, so the open of a FIFO nobody writes to returns at once (the wait for the
  // writer moves into the reads, where a halt can end it).
  int fd = RobustOpen(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return ErrorFromErrno(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISCHR(st.st_mode)) {
    ::close(fd);
    return ERROR_ACCESS_DENIED;
  }
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    cookie_io_functions_t io{doscalls::ReadWaitingForWriter, nullptr, nullptr,
                             doscalls::CloseWaitingForWriter};
    *file = fopencookie(reinterpret_cast<void*>(intptr_t(fd)), "rb", io);
  } else {
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    *file = fdopen(fd, "rb");
  }
  if (*file == nullptr) {
    ::close(fd);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return NO_ERROR;
}

APIRET OpenRegularTextFile(const char* name, std::FILE** file) {
  *file = nullptr;
  std::string host;
  APIRET rc = HostPath(name, &host);
  if (rc != NO_ERROR) return rc;
  if (host.empty()) return ERROR_PATH_NOT_FOUND;
  // Without O_NONBLOCK a FIFO nobody writes to would hold the caller in open for ever; with
  // O_NOCTTY a terminal never becomes the process's own.
  int fd = RobustOpen(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return ErrorFromErrno(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ERROR_ACCESS_DENIED;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *file = fdopen(fd, "rb");
  if (*file == nullptr) {
    ::close(fd);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return NO_ERROR;
}

FileWriter::~FileWriter() { Drop(); }

void FileWriter::Drop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

APIRET FileWriter::Open(const char* name) {
  Drop();
  failed_ = NO_ERROR;
  std::string host;
  APIRET rc = HostPath(name, &host);
  if (rc != NO_ERROR) return rc;
  if (host.empty()) return ERROR_PATH_NOT_FOUND;
  struct stat st {};
  bool exists = false;
  if (!doscalls::ResolveLinks(host, &target_, &st, &exists)) return ErrorFromErrno(errno);

  if (exists && S_ISREG(st.st_mode)) {
    // The rename would replace a file this user may not write (read-only, say) as readily as
    // any other: ask for the right to write it first, as opening it to write would.
    int probe = RobustOpen(target_.c_str(), O_WRONLY | O_NONBLOCK);
    if (probe < 0) return ErrorFromErrno(errno);
    ::close(probe);
  }
  if (!exists || (S_ISREG(st.st_mode) && st.st_nlink == 1)) {
    // A new file gets the mode the umask leaves of 0666, as any new file; an old one its own,
    // set after the owner (a change of owner clears the set-id bits).
    int fd = doscalls::CreateBeside(target_, exists ? 0600 : 0666, &temp_);
    if (fd >= 0) {
      bool kept = true;
      if (exists) {
        struct stat now {};
        if (fstat(fd, &now) == 0 && (now.st_uid != st.st_uid || now.st_gid != st.st_gid))
          kept = fchown(fd, st.st_uid, st.st_gid) == 0;
        if (kept) kept = fchmod(fd, st.st_mode & 07777) == 0;
      }
      if (kept) {
        fd_ = fd;
        return NO_ERROR;
      }
      ::close(fd);
      ::unlink(temp_.c_str());
    }
    temp_.clear();
    // The folder takes no new file (or the owner cannot be kept): write in place, which
    // works wherever the old writers worked.
  } else if (S_ISDIR(st.st_mode)) {
    return ERROR_ACCESS_DENIED;
  }
  // A FIFO or device must be written itself; O_TRUNC empties a file written in place.
  int flags = O_WRONLY | O_CREAT;
  if (!exists || S_ISREG(st.st_mode)) flags |= O_TRUNC;
  fd_ = RobustOpen(target_.c_str(), flags, 0666);
  if (fd_ < 0) return ErrorFromErrno(errno);
  return NO_ERROR;
}

APIRET FileWriter::Write(const char* data, size_t size) {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  while (size > 0 && failed_ == NO_ERROR) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = ErrorFromErrno(errno);
      if (failed_ == NO_ERROR) failed_ = ERROR_WRITE_FAULT;
      break;
    }
    data += n;
    size -= size_t(n);
  }
  return failed_;
}

APIRET FileWriter::Commit() {
  if (fd_ < 0) return ERROR_INVALID_HANDLE;
  APIRET rc = failed_;
  if (temp_.empty()) {
    // Written in place: all that is left is to learn whether the last bytes got there.
    if (!doscalls::CloseChecked(fd_) && rc == NO_ERROR) rc = ErrorFromErrno(errno);
    fd_ = -1;
    return rc;
  }
  // The data is on the disk before the name points at it, so a crash right after the rename
  // finds the new file whole, not an empty one. The folder is not synced: until it is, a
  // crash may bring back the old file, which is whole too.
  if (rc == NO_ERROR && fdatasync(fd_) != 0 && errno != EINVAL) rc = ErrorFromErrno(errno);
  bool closed = doscalls::CloseChecked(fd_);
  fd_ = -1;
  if (rc == NO_ERROR && !closed) rc = ErrorFromErrno(errno);
  if (rc == NO_ERROR && ::rename(temp_.c_str(), target_.c_str()) != 0) rc = ErrorFromErrno(errno);
  if (rc == NO_ERROR) {
    temp_.clear();
    return NO_ERROR;
  }
  Drop();
  return rc;
}

}  // namespace os2
