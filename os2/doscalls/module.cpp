// Resource modules: shared objects that carry a resource table, loaded by name.
//
// A module, once loaded, stays mapped for the rest of the process: freeing it only ends
// its handle. Resource addresses handed out by DosGetResource and procedure addresses from
// DosQueryProcAddr may live on in other threads (a decoded icon's source, a running
// callback), and unmapping under them would turn a script's early free into a crash.
//
// Each file gets one record for the life of the process, found again by its real path when
// it is loaded again. While it is loaded the record has a handle of the layer's handle table
// (base/handles.h, the modules' own tag); the last free ends that handle and a later load
// gets a new one, so a handle kept past DosFreeModule answers ERROR_INVALID_HANDLE instead
// of reaching the module of a later load, and a handle of another kind is never a module.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/errors.h"
#include "base/handles.h"
#include "doscalls/module.h"
#include "doscalls/paths.h"
#include "os2err.h"
#include "tv/files.h"
#include "os2res.h"
#include "tv/resources.h"
#include "os2thread.h"
#include "tv/threads.h"

using base::FoldLower;
using base::HandleKind;
using base::NoLock;

namespace doscalls {
namespace {

struct Module {
  std::string path;  // real path of the file
  void* dl = nullptr;
  const TvResourceDirectory* table = nullptr;
  Spans spans;
  uint32_t loads = 0;
  HMODULE handle = 0;  // while loads > 0
};

// The most files a process loads modules from.
constexpr size_t kMaxRecords = 65535;

// Static storage: a suspended thread may hold it, and a suspend waits for such locks
// (NoSuspend around every use).
std::mutex g_lock;
// Every file ever loaded, by its path. Never destroyed: threads outlive exit.
std::vector<std::shared_ptr<Module>>& Records() {
  static auto* records = new std::vector<std::shared_ptr<Module>>();
  return *records;
}
// The handles of the loaded ones, used only under g_lock.
base::HandleTable<Module, HandleKind::kModule, NoLock>& Loaded() {
  static auto* loaded = new base::HandleTable<Module, HandleKind::kModule, NoLock>();
  return *loaded;
}

// The record a handle names while it is loaded; null otherwise. Called with g_lock held.
Module* Lookup(HMODULE hmod) { return Loaded().Peek(hmod); }

// One more load of a record: its handle, a new one on its first load. Called with g_lock
// held; ERROR_TOO_MANY_OPENS when it cannot be counted, ERROR_TOO_MANY_OPEN_FILES when no
// handle is left. A record left unloaded stays, and is found by its path next time.
APIRET LoadRecord(const std::shared_ptr<Module>& m, PHMODULE phmod) {
  if (m->loads == UINT32_MAX) return ERROR_TOO_MANY_OPENS;
  if (m->loads == 0) {
    HMODULE h;
    try {
      h = Loaded().Add(m);
    } catch (const std::bad_alloc&) {
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (!h) return ERROR_TOO_MANY_OPEN_FILES;
    m->handle = h;
  }
  ++m->loads;
  *phmod = m->handle;
  return NO_ERROR;
}

// Forgets the message a failed dl call left on this thread (taken twice, so it is freed).
void DropDlError() {
  dlerror();
  dlerror();
}

struct SpanSearch {
  uintptr_t dynamic;
  Spans* out;
};

// The loadable segments of the object whose dynamic section is at `dynamic`.
Spans SpansOf(const struct link_map* lm) {
  Spans spans;
  SpanSearch search{reinterpret_cast<uintptr_t>(lm->l_ld), &spans};
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) -> int {
        auto* s = static_cast<SpanSearch*>(data);
        Spans found;
        bool ours = false;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD) continue;
          uintptr_t b = info->dlpi_addr + ph.p_vaddr;
          uintptr_t e = b + ph.p_memsz;
          found.emplace_back(b, e);
          if (s->dynamic >= b && s->dynamic < e) ours = true;
        }
        if (!ours) return 0;
        *s->out = std::move(found);
        return 1;
      },
      &search);
  return spans;
}

// The table a loaded object exports, when the symbol is the object's own. Sets `damaged`
// when it is there but cannot be trusted.
const TvResourceDirectory* TableOf(void* dl, const struct link_map* lm, const Spans& spans,
                                   bool* damaged) {
  *damaged = false;
  void* sym = dlsym(dl, kTvResourceSymbol);
  if (!sym) {
    DropDlError();
    return nullptr;
  }
  Dl_info info;
  struct link_map* sym_map = nullptr;
  if (!dladdr1(sym, &info, reinterpret_cast<void**>(&sym_map), RTLD_DL_LINKMAP) ||
      sym_map != lm)
    return nullptr;  // a library it depends on carries one: not this module's
  if (!WithinSpans(spans, sym, sizeof(TvResourceDirectory))) {
    *damaged = true;
    return nullptr;
  }
  auto* t = static_cast<const TvResourceDirectory*>(sym);
  if (t->magic != kTvResourceMagic || t->version != kTvResourceVersion ||
      (t->count != 0 &&
       !WithinSpans(spans, t->entries, uint64_t(t->count) * sizeof(TvResourceEntry)))) {
    *damaged = true;
    return nullptr;
  }
  return t;
}

struct MainProgram {
  const TvResourceDirectory* table = nullptr;
  Spans spans;
};

const MainProgram& Main() {
  static const MainProgram* main = [] {
    auto* m = new MainProgram();  // never destroyed, as the module records
    void* self = dlopen(nullptr, RTLD_LAZY);
    if (!self) {
      DropDlError();
      return m;
    }
    struct link_map* lm = nullptr;
    if (dlinfo(self, RTLD_DI_LINKMAP, &lm) == 0 && lm) {
      m->spans = SpansOf(lm);
      bool damaged = false;
      m->table = TableOf(self, lm, m->spans, &damaged);
    } else {
      DropDlError();
    }
    dlclose(self);
    return m;
  }();
  return *main;
}

bool EndsWithNoCase(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (FoldLower(s[s.size() - n + i]) != FoldLower(tail[i])) return false;
  return true;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderOfExecutable() {
  char buf[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return std::string();
  std::string exe(buf, size_t(n));
  size_t slash = exe.find_last_of('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash ? slash : 1);
}

void AddFolders(const char* list, std::vector<std::string>* out) {
  if (!list) return;
  std::string all(list);
  size_t at = 0;
  while (at <= all.size()) {
    size_t colon = all.find(':', at);
    if (colon == std::string::npos) colon = all.size();
    if (colon > at) out->push_back(all.substr(at, colon - at));
    at = colon + 1;
  }
}

// The file a module name stands for: NO_ERROR with its real path, or the code to answer.
APIRET ResolveModule(const char* name, std::string* path);

}  // namespace

bool WithinSpans(const Spans& spans, const void* p, uint64_t size) {
  uintptr_t b = reinterpret_cast<uintptr_t>(p);
  for (const auto& [lo, hi] : spans)
    if (b >= lo && b < hi && size <= uint64_t(hi - b)) return true;
  return false;
}

APIRET ModuleTable(HMODULE hmod, const TvResourceDirectory** table, const Spans** spans) {
  if (hmod == 0) {
    const MainProgram& m = Main();
    *table = m.table;
    *spans = &m.spans;
    return NO_ERROR;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  Module* m = Lookup(hmod);
  if (!m) return ERROR_INVALID_HANDLE;
  *table = m->table;
  *spans = &m->spans;
  return NO_ERROR;
}

namespace {

// Loading a module runs its code, so a module is taken only from where nobody but the user
// (or root) can put one: a file or folder that others may write, or that belongs to another
// user, may hold a file someone planted. Group write is left to the user's own groups.
bool OwnedSafely(const struct stat& st) {
  return (st.st_uid == geteuid() || st.st_uid == 0) && (st.st_mode & S_IWOTH) == 0;
}

bool SafeFolder(const std::string& dir) {
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && OwnedSafely(st);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The real path of a file found under a name: NO_ERROR, ERROR_FILE_NOT_FOUND when it is no
// regular file, ERROR_ACCESS_DENIED when the file or the folder it really lies in is not
// safe to run code from.
APIRET RealModuleFile(const std::string& file, std::string* path) {
  char real[PATH_MAX + 1];
  if (!realpath(file.c_str(), real)) return ERROR_FILE_NOT_FOUND;
  struct stat st;
  if (stat(real, &st) != 0 || !S_ISREG(st.st_mode)) return ERROR_FILE_NOT_FOUND;
  if (!OwnedSafely(st) || !SafeFolder(FolderOf(real))) return ERROR_ACCESS_DENIED;
  *path = real;
  return NO_ERROR;
}

// NAME.so for a module name: a trailing .dll is read as .so, and .so is added when missing.
std::string SoName(std::string n) {
  if (EndsWithNoCase(n, ".dll")) n.resize(n.size() - 4);
  if (!EndsWithNoCase(n, ".so")) n += ".so";
  return n;
}

APIRET ResolveModule(const char* name, std::string* path) {
  std::string n(name);
  if (n.find('/') != std::string::npos || n.find('\\') != std::string::npos ||
      DriveOf(n) != 0) {
    // A path: the file itself, or else the same with .so added, as for a plain name.
    std::string file;
    APIRET rc = os2::HostPath(name, &file);
    if (rc != NO_ERROR) return rc;
    if (!IsRegularFile(file)) {
      std::string so;
      if (os2::HostPath(SoName(n).c_str(), &so) != NO_ERROR || !IsRegularFile(so))
        return ERROR_FILE_NOT_FOUND;
      file = so;
    }
    return RealModuleFile(file, path);
  }
  n = SoName(n);
  if (n == ".so") return ERROR_MOD_NOT_FOUND;
  std::vector<std::string> folders;
  AddFolders(std::getenv("TOLVANES_MODULE_PATH"), &folders);
  // A relative entry would be read against whatever folder the program is in at the time:
  // it is never searched.
  std::vector<bool> relative(folders.size(), false);
  for (size_t i = 0; i < folders.size(); ++i) relative[i] = folders[i][0] != '/';
  std::string exe_folder = FolderOfExecutable();
  if (!exe_folder.empty()) folders.push_back(exe_folder);
  AddFolders(std::getenv("LD_LIBRARY_PATH"), &folders);
  bool refused = false;  // found, but only where it may not be taken from
  for (size_t i = 0; i < folders.size(); ++i) {
    const std::string& dir = folders[i];
    std::string file, found;
    if (IsRegularFile(dir + "/" + n)) file = dir + "/" + n;
    else if (FindNoCase(dir, n, &found) && IsRegularFile(dir + "/" + found))
      file = dir + "/" + found;
    if (file.empty()) continue;
    if ((i < relative.size() && relative[i]) || !SafeFolder(dir)) {
      refused = true;
      continue;
    }
    APIRET rc = RealModuleFile(file, path);
    if (rc == NO_ERROR) return NO_ERROR;
    if (rc == ERROR_ACCESS_DENIED) refused = true;
  }
  return refused ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND;
}

}  // namespace
}  // namespace doscalls

namespace {

void ReportObject(PSZ object, ULONG cb, const char* name) {
  if (!object || cb == 0) return;
  size_t n = name ? std::strlen(name) : 0;
  if (n >= cb) n = cb - 1;
  if (n) std::memcpy(object, name, n);
  object[n] = '\0';
}

}  // namespace

static APIRET LoadModule(PSZ pszObject, ULONG cbObject, PCSZ pszModname, PHMODULE phmod) {
  if (phmod) *phmod = 0;
  if (pszObject && cbObject) pszObject[0] = '\0';
  if (!phmod || !pszModname || !*pszModname) {
    ReportObject(pszObject, cbObject, pszModname);
    return ERROR_INVALID_PARAMETER;
  }
  os2::NoSuspend hold_off;
  std::string path;
  APIRET rc = doscalls::ResolveModule(pszModname, &path);
  if (rc != NO_ERROR) {
    ReportObject(pszObject, cbObject, pszModname);
    return rc;
  }
  std::lock_guard<std::mutex> hold(doscalls::g_lock);
  auto& records = doscalls::Records();
  for (const auto& m : records) {
    if (m->path != path) continue;
    rc = doscalls::LoadRecord(m, phmod);
    if (rc != NO_ERROR && rc != ERROR_TOO_MANY_OPENS) ReportObject(pszObject, cbObject, pszModname);
    return rc;
  }
  if (records.size() >= doscalls::kMaxRecords) {
    ReportObject(pszObject, cbObject, pszModname);
    return ERROR_TOO_MANY_OPEN_FILES;
  }
  // Made before the file is loaded, so that once it is, keeping its record cannot fail.
  std::shared_ptr<doscalls::Module> m;
  try {
    m = std::make_shared<doscalls::Module>();
    m->path = path;
    if (records.size() == records.capacity()) records.reserve(records.size() * 2 + 8);
  } catch (const std::bad_alloc&) {
    ReportObject(pszObject, cbObject, pszModname);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // Held for the rest of the process (see the top of the file): never dlclose'd.
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    doscalls::DropDlError();
    ReportObject(pszObject, cbObject, pszModname);
    return ERROR_BAD_FORMAT;
  }
  struct link_map* lm = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm) {
    doscalls::DropDlError();
    ReportObject(pszObject, cbObject, pszModname);
    return ERROR_BAD_FORMAT;
  }
  m->dl = dl;
  m->spans = doscalls::SpansOf(lm);
  bool damaged = false;
  m->table = doscalls::TableOf(dl, lm, m->spans, &damaged);
  if (damaged) {
    // Stays loaded (its code may have started threads in its constructors), but refused.
    ReportObject(pszObject, cbObject, pszModname);
    return ERROR_BAD_FORMAT;
  }
  records.push_back(m);
  rc = doscalls::LoadRecord(m, phmod);
  if (rc != NO_ERROR) ReportObject(pszObject, cbObject, pszModname);
  return rc;
}

// A module's path is found, and its record made, before anything shared changes: a failed
// allocation then changes nothing (a module whose spans could not be kept stays mapped, as
// every module does, and is taken up again by the next load).
APIRET DosLoadModule(PSZ pszObject, ULONG cbObject, PCSZ pszModname, PHMODULE phmod) {
  return base::Guarded([&] { return LoadModule(pszObject, cbObject, pszModname, phmod); });
}

APIRET DosFreeModule(HMODULE hmod) {
  return base::Guarded([&]() -> APIRET {
    os2::NoSuspend hold_off;
    std::lock_guard<std::mutex> hold(doscalls::g_lock);
    doscalls::Module* m = doscalls::Lookup(hmod);
    if (!m) return ERROR_INVALID_HANDLE;
    if (--m->loads == 0) {
      m->handle = 0;
      doscalls::Loaded().Remove(hmod);  // the record stays, found again by its path
    }
    return NO_ERROR;
  });
}

APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN* ppfn) {
  return base::Guarded([&]() -> APIRET {
    if (!ppfn) return ERROR_INVALID_PARAMETER;
    *ppfn = nullptr;
    if (ordinal != 0 || !pszName || !*pszName) return ERROR_INVALID_PARAMETER;
    os2::NoSuspend hold_off;
    void* dl = nullptr;
    bool own = false;
    if (hmod == 0) {
      dl = dlopen(nullptr, RTLD_LAZY);
      own = true;
    } else {
      std::lock_guard<std::mutex> hold(doscalls::g_lock);
      doscalls::Module* m = doscalls::Lookup(hmod);
      if (!m) return ERROR_INVALID_HANDLE;
      dl = m->dl;
    }
    if (!dl) {
      doscalls::DropDlError();
      return ERROR_INVALID_HANDLE;
    }
    void* p = dlsym(dl, pszName);
    if (!p) doscalls::DropDlError();
    if (own) dlclose(dl);
    if (!p) return ERROR_PROC_NOT_FOUND;
    *ppfn = reinterpret_cast<PFN>(p);
    return NO_ERROR;
  });
}

static APIRET QueryModuleHandle(PCSZ pszModname, PHMODULE phmod) {
  if (!phmod) return ERROR_INVALID_PARAMETER;
  *phmod = 0;
  if (!pszModname || !*pszModname) return ERROR_INVALID_PARAMETER;
  os2::NoSuspend hold_off;
  std::string path;
  if (doscalls::ResolveModule(pszModname, &path) != NO_ERROR) return ERROR_MOD_NOT_FOUND;
  std::lock_guard<std::mutex> hold(doscalls::g_lock);
  for (const auto& m : doscalls::Records()) {
    if (m->path == path && m->loads > 0) {
      *phmod = m->handle;
      return NO_ERROR;
    }
  }
  return ERROR_MOD_NOT_FOUND;
}

APIRET DosQueryModuleHandle(PCSZ pszModname, PHMODULE phmod) {
  return base::Guarded([&] { return QueryModuleHandle(pszModname, phmod); });
}
