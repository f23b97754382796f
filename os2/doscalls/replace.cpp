#include "tvreplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include "errno_map.h"
#include "os2path.h"

namespace os2 {

namespace {
constexpr size_t kBuffer = size_t(1) << 20;

// Follows links to the path that is really written: the link stays, its target changes.
std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string link(PATH_MAX, '\0');
    ssize_t n = readlink(current.c_str(), link.data(), link.size());
    if (n <= 0) return current;
    link.resize(size_t(n));
    if (link[0] != '/') {
      size_t slash = current.rfind('/');
      link = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
    }
    current = link;
  }
  return current;
}
}  // namespace

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());
}

APIRET ReplacingFile::Open(const char* name) {
  std::string host;
  APIRET rc = HostPath(name, &host);
  if (rc != NO_ERROR) return rc;
  if (host.empty()) return ERROR_PATH_NOT_FOUND;
  target_ = ResolveLinks(host);
  struct stat st;
  bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  if (exists && !S_ISREG(st.st_mode)) {
    direct_ = true;
    fd_ = RobustOpen(target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY);
    return fd_ < 0 ? ErrorFromErrno(errno) : NO_ERROR;
  }
  // An existing file we may not write is refused as it would be if written in place.
  if (exists && access(target_.c_str(), W_OK) != 0) return ErrorFromErrno(errno);
  std::mt19937_64 random(std::random_device{}());
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    char suffix[32];
    snprintf(suffix, sizeof suffix, ".tv%016llx", (unsigned long long)random());
    temp_ = target_ + suffix;
    fd_ = RobustOpen(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666);
    if (fd_ < 0 && errno != EEXIST) {
      int err = errno;
      temp_.clear();
      return ErrorFromErrno(err);
    }
  }
  if (fd_ < 0) {
    temp_.clear();
    return ERROR_CANNOT_MAKE;
  }
  if (exists) {
    // The new file takes the old one's place, so it takes its mode and owner too (an owner
    // we may not give it is left as ours, which only root could change anyway).
    fchmod(fd_, st.st_mode & 07777);
    if (fchown(fd_, st.st_uid, st.st_gid) != 0) { /* not ours to change */ }
  }
  return NO_ERROR;
}

APIRET ReplacingFile::Write(const void* data, size_t size) {
  if (error_ != NO_ERROR) return error_;
  buffer_.append(static_cast<const char*>(data), size);
  if (buffer_.size() >= kBuffer) Flush();
  return error_;
}

APIRET ReplacingFile::Flush() {
  size_t done = 0;
  while (error_ == NO_ERROR && done < buffer_.size()) {
    ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error_ = n < 0 ? ErrorFromErrno(errno) : ERROR_WRITE_FAULT;
    else done += size_t(n);
  }
  buffer_.clear();
  return error_;
}

APIRET ReplacingFile::Commit() {
  if (fd_ < 0) return error_ != NO_ERROR ? error_ : ERROR_INVALID_HANDLE;
  Flush();
  if (error_ == NO_ERROR && !direct_ && fsync(fd_) != 0) error_ = ErrorFromErrno(errno);
  if (close(fd_) != 0 && error_ == NO_ERROR) error_ = ErrorFromErrno(errno);
  fd_ = -1;
  if (error_ != NO_ERROR || direct_) return error_;
  if (rename(temp_.c_str(), target_.c_str()) != 0) return error_ = ErrorFromErrno(errno);
  temp_.clear();
  return NO_ERROR;
}

}  // namespace os2
