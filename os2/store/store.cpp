#include "store/store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/errors.h"
#include "base/syscalls.h"
#include "os2err.h"

namespace os2::store {

namespace {

constexpr uint32_t kMagic = 0x424f5654;  // "TVOB"
// Raised whenever the layout of a header changes, the kinds' parts included (2: the text
// cell counts its stores), so that processes of different builds turn each other's objects
// away instead of misreading them.
constexpr uint32_t kVersion = 2;
constexpr size_t kNameOffset = 64;
// Closed objects kept mapped (without a lock) so that a process that opens the same
// object again and again by name pays two system calls, not a full open.
constexpr size_t kKeepClosed = 64;
// Encoded names longer than this are hashed, so every file name fits the file system.
constexpr size_t kMaxSpelled = 200;

struct FileHeader {
  uint32_t magic;
  uint32_t version;
  uint32_t kind;
  uint32_t name_len;
  uint64_t data_size;
};
static_assert(sizeof(FileHeader) <= kNameOffset, "header fields overlap the name");
static_assert(kNameOffset + kMaxName + 1 <= kLayerArea, "name overlaps the layer area");

}  // namespace

struct Object {
  std::string file;  // encoded name; empty for an unnamed object
  std::string name;  // folded name
  Kind kind;
  int fd = -1;
  char* map = nullptr;
  size_t map_size = 0;
  size_t data_size = 0;
  uint64_t refs = 0;
  bool locked = false;  // holds the shared lock that says "this process has it open"
  dev_t dev = 0;
  ino_t ino = 0;
  bool kept = false;  // closed but kept mapped
  std::list<Object*>::iterator kept_at;
};

namespace {

struct State {
  // A suspend never holds a thread while it keeps this lock: the layer's code is no hold
  // point (see doscalls/safepoint.h).
  static std::mutex mu;
  std::string root_path;
  int root = -1;
  // By folded name; each key views the name kept in its object.
  std::unordered_map<std::string_view, Object*> by_name;
  std::unordered_map<const void*, Object*> by_data;
  std::list<Object*> kept;  // most recently closed first
};

void LeaveAtExit();
void ForkPrepare();
void ForkParent();
void ForkChild();

std::mutex State::mu;

State& S() {
  static State* s = [] {
    State* st = new State();  // never destroyed: objects may be released at exit
    std::atexit(LeaveAtExit);
    pthread_atfork(ForkPrepare, ForkParent, ForkChild);
    return st;
  }();
  return *s;
}

// Every object a process holds keeps one descriptor open (its lock lives there). When the
// soft limit on descriptors is reached, it is raised toward the hard limit, which the user
// may do anyway, rather than refusing a global beyond the thousandth.
bool RaiseFileLimit() {
  struct rlimit rl;
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur >= rl.rlim_max) return false;
  rlim_t want = rl.rlim_cur * 2;
  rl.rlim_cur = (rl.rlim_max == RLIM_INFINITY || want < rl.rlim_max) ? want : rl.rlim_max;
  return setrlimit(RLIMIT_NOFILE, &rl) == 0;
}

int OpenAt(int dir, const char* name, int flags, mode_t mode = 0) {
  for (;;) {
    int fd = openat(dir, name, flags, mode);
    if (fd >= 0 || (errno != EINTR && !(errno == EMFILE && RaiseFileLimit()))) return fd;
  }
}

size_t PageRound(size_t n) {
  size_t page = size_t(sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

int LockFile(int fd, short type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  int r;
  do {
    r = fcntl(fd, F_OFD_SETLK, &fl);
  } while (r < 0 && errno == EINTR);
  return r;
}

// Removes the file under name when it is still the one open on fd.
void UnlinkIfSame(int root, const std::string& file, int fd) {
  struct stat a, b;
  if (fstat(fd, &a) != 0 || a.st_nlink == 0) return;
  if (fstatat(root, file.c_str(), &b, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) unlinkat(root, file.c_str(), 0);
}

// True when the object on fd has no live opener: then we may remove it.
bool DeadOnFd(int fd) { return LockFile(fd, F_WRLCK) == 0; }

// Gives up our shared lock and then tries for the exclusive one: it is granted when no
// other process holds the object, and then we are the last and remove it. Letting go first
// matters: two processes closing at once would each see the other's lock if they tried to
// convert theirs, and neither would remove the file.
bool LastOut(int fd) {
  LockFile(fd, F_UNLCK);
  return LockFile(fd, F_WRLCK) == 0;
}

// Removes the file under name when nobody has it open. True when it was dead.
bool ReapIfDead(int root, const std::string& file) {
  int fd = OpenAt(root, file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT;
  bool dead = false;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && DeadOnFd(fd)) {
    UnlinkIfSame(root, file, fd);
    dead = true;
  }
  close(fd);
  return dead;
}

void SweepLocked(State& s) {
  if (s.root < 0) return;
  int dfd = openat(s.root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  DIR* dir = fdopendir(dfd);
  if (!dir) {
    close(dfd);
    return;
  }
  std::vector<std::string> names;
  while (struct dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  closedir(dir);
  std::unordered_set<std::string> ours;
  for (auto& entry : s.by_name) ours.insert(entry.second->file);
  for (const std::string& n : names)
    if (ours.find(n) == ours.end()) ReapIfDead(s.root, n);
}

// At exit the process gives up what it still holds, so a process that ends normally leaves
// no file behind either (the package never frees its globals). Objects stay mapped: other
// threads may still be running.
void LeaveAtExit() {
  State& s = S();
  if (!s.mu.try_lock()) return;
  for (auto& entry : s.by_name) {
    Object* o = entry.second;
    if (o->locked && LastOut(o->fd)) UnlinkIfSame(s.root, o->file, o->fd);
  }
  s.mu.unlock();
}

// A child made by fork shares its parent's open file descriptions, and with them the
// parent's locks: it would not count as an opener of its own. So the child opens each file
// anew, which gives it locks of its own, and keeps the inherited mappings.
void ForkPrepare() { S().mu.lock(); }
void ForkParent() { S().mu.unlock(); }
void ForkChild() {
  State& s = S();
  for (auto& entry : s.by_name) {
    Object* o = entry.second;
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", o->fd);
    int fd = open(proc, O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;  // no /proc: the child then shares the parent's lock
    close(o->fd);
    o->fd = fd;
    if (o->locked) LockFile(fd, F_RDLCK);
  }
  s.mu.unlock();
}

APIRET RootLocked(State& s, int* out) {
  if (s.root < 0) {
    std::string path = s.root_path;
    if (path.empty()) path = "/dev/shm/tolvanes-" + std::to_string(geteuid());
    int fd;
    APIRET rc = OpenRoot(path, &fd);
    if (rc != NO_ERROR) return rc;
    s.root = fd;
    // Objects whose last opener was killed are still lying here; this process is the
    // first to look since, so it clears them.
    SweepLocked(s);
  }
  *out = s.root;
  return NO_ERROR;
}

void Unmap(State& s, Object* o) {
  if (o->map) {
    s.by_data.erase(o->map + kHeaderSize);
    munmap(o->map, o->map_size);
  }
  if (o->fd >= 0) close(o->fd);
  delete o;
}

void Discard(State& s, Object* o) {
  if (o->kept) s.kept.erase(o->kept_at);
  if (!o->file.empty()) s.by_name.erase(o->name);
  Unmap(s, o);
}

void Keep(State& s, Object* o) {
  o->kept = true;
  s.kept.push_front(o);
  o->kept_at = s.kept.begin();
  while (s.kept.size() > kKeepClosed) Discard(s, s.kept.back());
}

void Unkeep(State& s, Object* o) {
  if (!o->kept) return;
  s.kept.erase(o->kept_at);
  o->kept = false;
}

// Maps header and data of an object file whose header has been checked.
APIRET MapObject(int fd, size_t data_size, char** map, size_t* size) {
  *size = kHeaderSize + PageRound(data_size);
  void* p = Sys().mmap(nullptr, *size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return ErrorFromErrno(errno);
  *map = static_cast<char*>(p);
  return NO_ERROR;
}

bool NameMatches(const char* map, std::string_view folded) {
  const FileHeader* h = reinterpret_cast<const FileHeader*>(map);
  return h->name_len == folded.size() &&
         std::memcmp(map + kNameOffset, folded.data(), folded.size()) == 0;
}

APIRET CheckName(std::string_view folded) {
  if (folded.empty() || folded.back() == '\\') return ERROR_INVALID_NAME;
  if (folded.size() > kMaxName) return ERROR_FILENAME_EXCED_RANGE;
  return NO_ERROR;
}

// A new unlinked object file, locked and mapped, with its header written.
APIRET NewFile(int root, std::string_view folded, Kind kind, size_t data_size, Object** out) {
  int fd = OpenAt(root, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return ErrorFromErrno(errno);
  size_t size = kHeaderSize + PageRound(data_size);
  if (Sys().ftruncate(fd, off_t(size)) != 0) {
    APIRET rc = ErrorFromErrno(errno);
    close(fd);
    return rc;
  }
  if (LockFile(fd, F_RDLCK) != 0) {
    APIRET rc = ErrorFromErrno(errno);
    close(fd);
    return rc;
  }
  char* map;
  APIRET rc = MapObject(fd, data_size, &map, &size);
  if (rc != NO_ERROR) {
    close(fd);
    return rc;
  }
  FileHeader* h = reinterpret_cast<FileHeader*>(map);
  h->magic = kMagic;
  h->version = kVersion;
  h->kind = uint32_t(kind);
  h->name_len = uint32_t(folded.size());
  h->data_size = data_size;
  std::memcpy(map + kNameOffset, folded.data(), folded.size());
  Object* o = new Object();
  o->kind = kind;
  o->fd = fd;
  o->map = map;
  o->map_size = size;
  o->data_size = data_size;
  o->refs = 1;
  o->locked = true;
  struct stat st;
  if (fstat(fd, &st) == 0) {
    o->dev = st.st_dev;
    o->ino = st.st_ino;
  }
  *out = o;
  return NO_ERROR;
}

// Gives the unnamed file on fd its name; EEXIST when a file has it already.
int LinkName(int fd, int root, const std::string& file) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, proc, root, file.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  // No /proc: the other form needs a privilege most users lack, but try it.
  if (linkat(fd, "", root, file.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

// Brings a kept object back into use when it is still alive: two system calls.
bool Revive(State& s, Object* o) {
  if (DeadOnFd(o->fd)) {
    UnlinkIfSame(s.root, o->file, o->fd);
    return false;
  }
  if (LockFile(o->fd, F_RDLCK) != 0) return false;
  struct stat st;
  if (fstat(o->fd, &st) != 0 || st.st_nlink == 0) {
    LockFile(o->fd, F_UNLCK);
    return false;
  }
  o->locked = true;
  Unkeep(s, o);
  return true;
}

APIRET OpenFromDisk(State& s, int root, const std::string& file, std::string_view folded,
                    Kind kind, Object** out) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int fd = OpenAt(root, file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT) return ERROR_FILE_NOT_FOUND;
      if (errno == ELOOP) return ERROR_ACCESS_DENIED;
      return ErrorFromErrno(errno);
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
      close(fd);
      return ERROR_ACCESS_DENIED;
    }
    if (DeadOnFd(fd)) {
      // Its last opener died without closing it.
      UnlinkIfSame(root, file, fd);
      close(fd);
      continue;
    }
    if (LockFile(fd, F_RDLCK) != 0) {
      // Someone holds it exclusively for a moment: the last closer removing it.
      close(fd);
      sched_yield();
      continue;
    }
    if (fstat(fd, &st) != 0 || st.st_nlink == 0) {
      close(fd);  // removed before our lock took hold
      continue;
    }
    FileHeader h;
    if (size_t(st.st_size) < kHeaderSize || pread(fd, &h, sizeof h, 0) != ssize_t(sizeof h) ||
        h.magic != kMagic || h.version != kVersion ||
        size_t(st.st_size) < kHeaderSize + PageRound(h.data_size)) {
      close(fd);
      return ERROR_INVALID_HANDLE;
    }
    char* map;
    size_t size;
    APIRET rc = MapObject(fd, size_t(h.data_size), &map, &size);
    if (rc != NO_ERROR) {
      close(fd);
      return rc;
    }
    if (!NameMatches(map, folded)) {
      // Another name with the same hash: ours does not exist.
      munmap(map, size);
      close(fd);
      return ERROR_FILE_NOT_FOUND;
    }
    if (h.kind != uint32_t(kind)) {
      munmap(map, size);
      close(fd);
      return ERROR_INVALID_HANDLE;
    }
    Object* o = new Object();
    o->file = file;
    o->kind = kind;
    o->fd = fd;
    o->map = map;
    o->map_size = size;
    o->data_size = size_t(h.data_size);
    o->refs = 1;
    o->locked = true;
    o->dev = st.st_dev;
    o->ino = st.st_ino;
    o->name = std::string(folded);
    s.by_name[o->name] = o;
    s.by_data[map + kHeaderSize] = o;
    *out = o;
    return NO_ERROR;
  }
  return ERROR_BUSY;
}

// The folded name: the given one itself when it has no small letters (the usual case: the
// callers upper-case their names), else a folded copy kept in *copy.
std::string_view Folded(std::string_view name, std::string* copy) {
  for (char c : name)
    if (c >= 'a' && c <= 'z') {
      *copy = FoldName(name);
      return *copy;
    }
  return name;
}

}  // namespace

std::string FoldName(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::string EncodeName(std::string_view folded) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "o";
  out.reserve(folded.size() + 8);
  for (unsigned char c : folded) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (out.size() <= kMaxSpelled) return out;
  // Two 64-bit FNV-1a sums with different seeds, each finished by a 64-bit mixer. The full
  // name in the file decides; the hash only has to spread names out.
  auto sum = [&](uint64_t h) {
    for (unsigned char c : folded) {
      h ^= c;
      h *= 0x100000001b3ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
  };
  char buf[40];
  std::snprintf(buf, sizeof buf, "h%016llx%016llx", (unsigned long long)sum(0xcbf29ce484222325ULL),
                (unsigned long long)sum(0x84222325cbf29ce4ULL ^ folded.size()));
  return buf;
}

APIRET OpenRoot(const std::string& path, int* dirfd) {
  *dirfd = -1;
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return ErrorFromErrno(errno);
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return (errno == ELOOP || errno == ENOTDIR) ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return ERROR_ACCESS_DENIED;
  }
  if ((st.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) {
    close(fd);
    return ERROR_ACCESS_DENIED;
  }
  *dirfd = fd;
  return NO_ERROR;
}

APIRET Create(std::string_view name, Kind kind, size_t data_size, const Init& init,
              Object** out) {
  *out = nullptr;
  std::string folded_copy;
  std::string_view folded = Folded(name, &folded_copy);
  APIRET rc = CheckName(folded);
  if (rc != NO_ERROR) return rc;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.by_name.find(folded);
  if (it != s.by_name.end()) {
    Object* o = it->second;
    if (o->refs > 0) return ERROR_DUPLICATE_NAME;
    Discard(s, o);  // the file decides below whether it still lives elsewhere
  }
  int root;
  rc = RootLocked(s, &root);
  if (rc != NO_ERROR) return rc;
  std::string file = EncodeName(folded);
  Object* o;
  rc = NewFile(root, folded, kind, data_size, &o);
  if (rc != NO_ERROR) return rc;
  if (init.init) init.init(o, init.ctx);
  int err = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    err = LinkName(o->fd, root, file);
    if (err != EEXIST || !ReapIfDead(root, file)) break;
  }
  if (err != 0) {
    if (init.undo) init.undo(o, init.ctx);
    Unmap(s, o);
    return err == EEXIST ? ERROR_DUPLICATE_NAME : ErrorFromErrno(err);
  }
  o->file = file;
  o->name = std::string(folded);
  s.by_name[o->name] = o;
  s.by_data[o->map + kHeaderSize] = o;
  *out = o;
  return NO_ERROR;
}

APIRET CreateUnnamed(Kind kind, size_t data_size, const Init& init, Object** out) {
  *out = nullptr;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  int root;
  APIRET rc = RootLocked(s, &root);
  if (rc != NO_ERROR) return rc;
  Object* o;
  rc = NewFile(root, "", kind, data_size, &o);
  if (rc != NO_ERROR) return rc;
  if (init.init) init.init(o, init.ctx);
  s.by_data[o->map + kHeaderSize] = o;
  *out = o;
  return NO_ERROR;
}

APIRET Open(std::string_view name, Kind kind, Object** out) {
  *out = nullptr;
  std::string folded_copy;
  std::string_view folded = Folded(name, &folded_copy);
  APIRET rc = CheckName(folded);
  if (rc != NO_ERROR) return rc;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.by_name.find(folded);
  if (it != s.by_name.end()) {
    Object* o = it->second;
    if (o->refs > 0 || Revive(s, o)) {
      if (o->kind != kind) {
        if (o->refs == 0) {  // revived only to be turned away: close it again
          LockFile(o->fd, F_UNLCK);
          o->locked = false;
          Keep(s, o);
        }
        return ERROR_INVALID_HANDLE;
      }
      ++o->refs;
      *out = o;
      return NO_ERROR;
    }
    Discard(s, o);
  }
  int root;
  rc = RootLocked(s, &root);
  if (rc != NO_ERROR) return rc;
  return OpenFromDisk(s, root, EncodeName(folded), folded, kind, out);
}

void Retain(Object* obj) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  ++obj->refs;
}

void Release(Object* obj) {
  if (!obj) return;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (obj->refs == 0 || --obj->refs > 0) return;
  if (obj->file.empty()) {
    Unmap(s, obj);
    return;
  }
  obj->locked = false;
  if (LastOut(obj->fd)) {
    UnlinkIfSame(s.root, obj->file, obj->fd);
    Discard(s, obj);
    return;
  }
  LockFile(obj->fd, F_UNLCK);
  Keep(s, obj);
}

Object* FindByData(const void* data) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.by_data.find(data);
  if (it == s.by_data.end() || it->second->refs == 0) return nullptr;
  ++it->second->refs;
  return it->second;
}

Object* PeekByData(const void* data) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.by_data.find(data);
  return it == s.by_data.end() || it->second->refs == 0 ? nullptr : it->second;
}

void* Data(Object* obj) { return obj->map + kHeaderSize; }
size_t DataSize(Object* obj) { return obj->data_size; }
void* LayerArea(Object* obj) { return obj->map + kLayerArea; }
int Fd(Object* obj) { return obj->fd; }
uint64_t DataEnd(Object* obj) { return obj->map_size; }
Kind KindOf(Object* obj) { return obj->kind; }

void SetRootForTesting(const std::string& path) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.root >= 0) close(s.root);
  s.root = -1;
  s.root_path = path;
}

size_t MappedCount() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.by_data.size();
}

void Sweep() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  int root;
  if (RootLocked(s, &root) == NO_ERROR) SweepLocked(s);
}

}  // namespace os2::store
