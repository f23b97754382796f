// The spooler: the queue list, its layout into SplEnumQueue's buffer, and the embedded
// queues that write each job as a PDF file.
#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <langinfo.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/errors.h"
#include "base/syscalls.h"
#include "os2err.h"
#include "pmspl/spooler.h"
#include "tv/columns.h"
#include "tv/spooler.h"

namespace pmspl {

namespace {

constexpr const char* kQueuesApp = "TOLVANES_PDF_QUEUES";
constexpr const char* kDefaultQueue = "PDF";

std::string Home() { return HomeFolder(); }

// Queue names and descriptions go into "display.driver" designations, split at the first
// period: an embedded queue's texts hold none.
bool Designatable(const std::string& s) { return !s.empty() && s.find('.') == std::string::npos; }

Queue MakeEmbedded(const std::string& name, const std::string& folder, const std::string& page) {
  Queue q;
  q.name = name;
  q.comment = name == kDefaultQueue ? "PDF files" : "PDF files " + name;
  q.processor = "PMPRINT";
  q.printers = name;
  q.driver = "TVPDF.PDF file";
  // Without a home there is no folder of the user's (empty): the job fails rather than land
  // in a folder such as /PDF that anyone may have made.
  std::string home = Home();
  if (folder.empty()) q.folder = home.empty() ? "" : name == kDefaultQueue ? home + "/PDF" : home + "/PDF/" + name;
  else if (folder[0] == '~') q.folder = home.empty() ? "" : home + folder.substr(1);
  else q.folder = folder;
  q.page_size = page;
  q.options = "media=" + (page.empty() ? std::string("default") : page) + "\norientation=portrait\n";
  return q;
}

// The snapshot a size query took, for the filling call that follows it on the same thread.
// A program asks for the size first and fills the buffer in a second call; the queues may change
// between the two (a CUPS printer comes or goes), so the second call fills in what the first one
// measured, as long as it comes within ten seconds on the same thread.
struct Snapshot {
  std::vector<Queue> queues;
  std::chrono::steady_clock::time_point taken;
  ULONG sources = 0;
  bool valid = false;
};
thread_local Snapshot t_snapshot;

size_t Align(size_t n) { return (n + 7) & ~size_t(7); }

// Each record's driver data starts on an 8-byte boundary, so a caller can read its LONG fields in
// place on any machine.
size_t TextsSize(const Queue& q) {
  size_t n = q.name.size() + q.comment.size() + q.processor.size() + q.printers.size() +
             q.driver.size() + 6;  // each with its null, and the empty separator-file text
  return Align(n) + Align(offsetof(DRIVDATA, abGeneralData) + q.options.size() + 1);
}

// Page sizes by name, in points.
// The ISO sizes to a thousandth of a point (millimetres don't come out whole in points).
bool NamedPageSize(std::string name, double* w, double* h) {
  for (char& c : name) c = char(std::tolower((unsigned char)c));
  struct Size { const char* name; double w, h; };
  static const Size kSizes[] = {{"a4", 595.276, 841.890}, {"letter", 612, 792},
                                {"legal", 612, 1008},     {"a5", 419.528, 595.276},
                                {"a3", 841.890, 1190.551}};
  for (const Size& s : kSizes)
    if (name == s.name) {
      *w = s.w;
      *h = s.h;
      return true;
    }
  return false;
}

}  // namespace

namespace {

// C0 and C1 controls, DEL, and the line and paragraph separators: nothing a name may hold.
bool IsControl(gunichar c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

// UTF-8 text cut to at most `most` bytes, never inside a character.
void CutUtf8(std::string* s, size_t most) {
  if (s->size() <= most) return;
  size_t end = most;
  while (end > 0 && (static_cast<unsigned char>((*s)[end]) & 0xC0) == 0x80) --end;
  s->resize(end);
}

std::string ReplaceControls(const std::string& utf8, bool separators) {
  std::string out;
  for (const char* p = utf8.c_str(); p < utf8.c_str() + utf8.size();) {
    // A zero byte is valid UTF-8 but no character of a name.
    if (*p == '\0') { out.push_back('_'); ++p; continue; }
    gunichar c = g_utf8_get_char(p);
    const char* next = g_utf8_next_char(p);
    if (IsControl(c) || (separators && (c == '/' || c == '\\'))) out.push_back('_');
    else out.append(p, size_t(next - p));
    p = next;
  }
  return out;
}

}  // namespace

std::string CleanName(const std::string& text, size_t most) {
  std::string out = ReplaceControls(os2::TextAsUtf8(text), false);
  CutUtf8(&out, most);
  return out;
}

// At most 200 bytes, so the number and the extension Submit adds still fit in a file name.
std::string SafeFileName(const std::string& text) {
  std::string out = ReplaceControls(os2::TextAsUtf8(text), true);
  size_t start = out.find_first_not_of(". ");
  out = start == std::string::npos ? std::string() : out.substr(start);
  CutUtf8(&out, 200);
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.empty()) out = "job";
  return out;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size_t(size > 1024 ? size : 16384));
  struct passwd entry, *found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/')
    return found->pw_dir;
  return "";
}

namespace {

void MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

}  // namespace

// The folder is opened first and checked through the descriptor, and the job's files are made
// relative to that descriptor, so a folder swapped for a link after the check is never written
// into. Only a folder of the user's that nobody else may write to is taken.
int OpenOwnFolder(const std::string& path, bool make) {
  if (path.empty() || path[0] != '/') {
    errno = ENOENT;
    return -1;
  }
  if (make) MakeFolders(path);
  int fd = base::RobustOpen(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

std::vector<Queue> EmbeddedQueues() {
  // The configured queues are the period-free keys of the application, in the order the file
  // lists them (the value is the folder; empty: the default one); "<queue>.PageSize" keys give
  // their paper. The profile is read once for all of them.
  std::vector<std::pair<std::string, std::string>> keys = ProfileSection(kQueuesApp);
  auto value = [&](const std::string& key) {
    for (const auto& kv : keys)
      if (kv.first == key) return kv.second;
    return std::string();
  };
  std::vector<Queue> queues;
  for (const auto& kv : keys)
    if (Designatable(kv.first))
      queues.push_back(MakeEmbedded(kv.first, kv.second, value(kv.first + ".PageSize")));
  // The queue PDF is always there (first, unless the profile places it).
  bool listed = std::any_of(queues.begin(), queues.end(),
                            [](const Queue& q) { return q.name == kDefaultQueue; });
  if (!listed)
    queues.insert(queues.begin(),
                  MakeEmbedded(kDefaultQueue, "", value(std::string(kDefaultQueue) + ".PageSize")));
  for (Queue& q : queues) q.margins = value(q.name + ".Margins");
  return queues;
}

namespace {

// The queues this thread last listed or found, for the lookups of the job that follows.
struct Recent {
  std::vector<Queue> queues;
  std::chrono::steady_clock::time_point taken;
};
thread_local Recent t_recent;
constexpr auto kRecentFor = std::chrono::seconds(5);

void Remember(const std::vector<Queue>& queues) {
  t_recent.queues = queues;
  t_recent.taken = std::chrono::steady_clock::now();
}

}  // namespace

// A CUPS queue found in the last five seconds is taken from this thread's memory: a job asks for
// its queue several times as it starts, and each question to CUPS is a round trip to the server.
bool FindQueue(const std::string& driver, const std::string& name, Queue* queue) {
  if (driver != "CUPS") {
    // The embedded queues cost a read of the profile, so they are always taken afresh.
    for (Queue& q : EmbeddedQueues())
      if (q.name == name) {
        *queue = q;
        return true;
      }
    if (!driver.empty()) return false;
  }
  if (std::chrono::steady_clock::now() - t_recent.taken < kRecentFor)
    for (const Queue& q : t_recent.queues)
      if (q.cups && q.name == name) {
        *queue = q;
        return true;
      }
  if (CupsQueue(name, queue)) {
    Remember({*queue});
    return true;
  }
  return false;
}

bool FindQueue(const std::string& name, Queue* queue) { return FindQueue("", name, queue); }

std::vector<Queue> AllQueues(ULONG sources) {
  std::vector<Queue> all;
  if (sources & SPL_TV_EMBEDDED) all = EmbeddedQueues();
  if (sources & SPL_TV_CUPS) {
    std::vector<Queue> cups = CupsQueues();
    all.insert(all.end(), cups.begin(), cups.end());
  }
  Remember(all);
  return all;
}

namespace {

// Both sources take 1 to 999 copies and priorities 1 to 99 (the old scale; CUPS's is 1 to 100).
ULONG CheckLimits(const Job& job) {
  if (job.copies < 1 || job.copies > 999 || job.priority < 1 || job.priority > 99)
    return PMERR_SPL_INV_FORMS;
  return NO_ERROR;
}

}  // namespace

ULONG CheckJob(const Job& job) {
  Queue q;
  if (!FindQueue(job.queue, &q)) return NERR_QNotFound;
  return CheckLimits(job);
}

namespace {

// Writes a whole file in the folder under a temporary name beside it and renames it into place.
// Synced before the rename, so after a crash the file is either the old one, absent, or whole.
bool WriteWhole(int folder, const std::string& name, const std::string& data) {
  std::string temp = name + ".part";
  int fd =
      base::RobustOpenAt(folder, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < data.size();) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && renameat(folder, temp.c_str(), folder, name.c_str()) != 0) ok = false;
  if (!ok) unlinkat(folder, temp.c_str(), 0);
  return ok;
}

// Removes the drafts in a folder that no job holds any more: a job holds a lock on its draft
// for as long as it runs, and the kernel lets go of a killed process's locks.
void SweepDrafts(int folder, const std::string& prefix) {
  int copy = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* dir = copy >= 0 ? fdopendir(copy) : nullptr;
  if (!dir) {
    if (copy >= 0) close(copy);
    return;
  }
  while (dirent* e = readdir(dir)) {
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    int fd = base::RobustOpenAt(folder, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlinkat(folder, e->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

// A new draft in the folder, locked for the life of the job. -1 when none could be made.
// The name carries the process and a counter, and O_EXCL refuses one that is there; a hundred tries
// is far more than two processes' counters can collide.
int MakeDraft(int folder, const std::string& prefix, std::string* name) {
  static std::atomic<unsigned> counter{0};
  SweepDrafts(folder, prefix);
  for (int tries = 0; tries < 100; ++tries) {
    std::string n = prefix + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".pdf";
    int fd = base::RobustOpenAt(folder, n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    struct stat st;
    // A sweep of another job may have taken the new file in the instant before the lock.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) {
      *name = n;
      return fd;
    }
    close(fd);
  }
  errno = EEXIST;
  return -1;
}

// Where a CUPS job is drawn: the user's runtime folder, else the temporary folder.
// The runtime folder is the user's alone and in memory; the temporary folder is the fallback for a
// session without one (the draft's name is made with O_EXCL there, so nobody's file is taken over).
int CupsDraftFolder(std::string* path) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string candidates[] = {runtime && runtime[0] == '/' ? runtime : "",
                              "/run/user/" + std::to_string(geteuid())};
  for (const std::string& c : candidates) {
    int fd = c.empty() ? -1 : OpenOwnFolder(c, false);
    if (fd >= 0) {
      *path = c;
      return fd;
    }
  }
  const char* tmp = std::getenv("TMPDIR");
  *path = tmp && tmp[0] == '/' ? tmp : "/tmp";
  return base::RobustOpen(path->c_str(), O_RDONLY | O_DIRECTORY);
}

constexpr double kPointsPerMm = 72.0 / 25.4;

// "6.35" (every side) or "left bottom right top", in millimetres; else 6.35 on every side,
// the common quarter inch a printer cannot reach.
void EmbeddedMargins(const std::string& text, Paper* paper) {
  double m[4] = {6.35, 6.35, 6.35, 6.35};
  std::string t = text;
  std::replace(t.begin(), t.end(), ',', ' ');
  double v[4];
  int n = text.empty() ? 0 : std::sscanf(t.c_str(), "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]);
  if (n == 1 && v[0] >= 0) {
    for (double& x : m) x = v[0];
  } else if (n == 4 && v[0] >= 0 && v[1] >= 0 && v[2] >= 0 && v[3] >= 0) {
    std::copy(v, v + 4, m);
  }
  paper->left = m[0] * kPointsPerMm;
  paper->bottom = m[1] * kPointsPerMm;
  paper->right = m[2] * kPointsPerMm;
  paper->top = m[3] * kPointsPerMm;
}

// setlocale is put back at once: the process's other threads and the interpreter read the locale
// too. Only Letter and A4 are told apart, which covers every locale glibc knows.
void LocalePaper(double* width_pt, double* height_pt) {
  // The locale's paper: glibc knows it in millimetres.
  const char* old = std::setlocale(LC_PAPER, nullptr);
  std::string saved = old ? old : "C";
  std::setlocale(LC_PAPER, "");
  int w = int(reinterpret_cast<intptr_t>(nl_langinfo(_NL_PAPER_WIDTH)));
  int h = int(reinterpret_cast<intptr_t>(nl_langinfo(_NL_PAPER_HEIGHT)));
  std::setlocale(LC_PAPER, saved.c_str());
  if (w == 216 && h == 279) NamedPageSize("letter", width_pt, height_pt);
  else NamedPageSize("a4", width_pt, height_pt);
}

Paper PaperOf(const Queue& q) {
  Paper p;
  if (q.cups && CupsPaper(q, &p)) return p;
  if (q.cups || !NamedPageSize(q.page_size, &p.width, &p.height)) LocalePaper(&p.width, &p.height);
  if (!q.cups) EmbeddedMargins(q.margins, &p);
  return p;
}

}  // namespace

struct SpoolState {
  Queue queue;
  Paper paper;
  int folder = -1;         // where the draft is (for an embedded queue: where the job goes)
  int draft_fd = -1;       // the draft, locked while the job runs
  std::string draft_name;  // within the folder
  std::string draft;       // the whole path; empty when none could be made
  ULONG error = NO_ERROR;  // why the job cannot be taken (no draft)
  ~SpoolState() {
    if (draft_fd >= 0) {
      unlinkat(folder, draft_name.c_str(), 0);
      close(draft_fd);
    }
    if (folder >= 0) close(folder);
  }
};

Spool::Spool() : state_(new SpoolState) {}
Spool::~Spool() = default;
const Paper& Spool::paper() const { return state_->paper; }
const std::string& Spool::draft() const { return state_->draft; }
ULONG Spool::Check(const Job& job) const {
  return state_->error != NO_ERROR ? state_->error : CheckLimits(job);
}

ULONG Spool::Open(const std::string& driver, const std::string& queue,
                  std::unique_ptr<Spool>* spool) {
  spool->reset();
  std::unique_ptr<Spool> s(new Spool);
  SpoolState& st = *s->state_;
  if (!FindQueue(driver, queue, &st.queue)) return NERR_QNotFound;
  std::string where;
  if (st.queue.cups) {
    st.folder = CupsDraftFolder(&where);
  } else {
    where = st.queue.folder;
    st.folder = OpenOwnFolder(where, true);
  }
  if (st.folder >= 0)
    st.draft_fd = MakeDraft(st.folder, st.queue.cups ? "tolvanes-job-" : ".tvjob-", &st.draft_name);
  // A folder that cannot take the job fails it when it starts, as a full disk does at its end.
  if (st.draft_fd >= 0) st.draft = where + "/" + st.draft_name;
  else st.error = PMERR_SPL_CANNOT_WRITE;
  st.paper = PaperOf(st.queue);
  *spool = std::move(s);
  return NO_ERROR;
}

// For an embedded queue the job is the PDF under its final name plus a record beside it; the draft
// is linked, not copied, to the name, and unlinked after either way.
ULONG Spool::Submit(const Job& job) {
  SpoolState& st = *state_;
  if (st.draft_fd < 0) return PMERR_SPL_CANNOT_WRITE;
  ULONG rc = Check(job);
  if (rc == NO_ERROR && st.queue.cups) {
    Job j = job;
    j.queue = st.queue.name;
    rc = CupsSubmit(j, st.draft);
  } else if (rc == NO_ERROR) {
    rc = fsync(st.draft_fd) == 0 ? NO_ERROR : ULONG(PMERR_SPL_CANNOT_WRITE);
    // The draft is linked to the first free final name, so no half-written file ever stands
    // under a final name and no job overwrites another.
    std::string stem = SafeFileName(job.name), placed;
    for (int n = 1; rc == NO_ERROR && n < 100000; ++n) {
      std::string name = stem + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".pdf";
      if (linkat(st.folder, st.draft_name.c_str(), st.folder, name.c_str(), 0) == 0) {
        placed = name;
        break;
      }
      if (errno != EEXIST) break;
    }
    if (placed.empty()) rc = PMERR_SPL_CANNOT_WRITE;
    if (rc == NO_ERROR) {
      // The job's record and its set-up data sit beside the PDF, under the same name. A job
      // whose record cannot be written is taken back whole.
      std::string base = placed.substr(0, placed.size() - 4);
      std::string setup = job.raw.empty() ? std::string() : base + ".setup";
      GKeyFile* record = g_key_file_new();
      std::string name = CleanName(job.name, 4096);
      g_key_file_set_string(record, "Job", "name", name.c_str());
      g_key_file_set_string(record, "Job", "queue", st.queue.name.c_str());
      g_key_file_set_uint64(record, "Job", "copies", job.copies);
      g_key_file_set_uint64(record, "Job", "priority", job.priority);
      g_key_file_set_string(record, "Job", "document", placed.c_str());
      if (!setup.empty()) g_key_file_set_string(record, "Job", "setup", setup.c_str());
      gsize size = 0;
      gchar* text = g_key_file_to_data(record, &size, nullptr);
      g_key_file_free(record);
      bool ok = text && (setup.empty() || WriteWhole(st.folder, setup, job.raw)) &&
                WriteWhole(st.folder, base + ".job", std::string(text, size));
      g_free(text);
      if (!ok) {
        unlinkat(st.folder, placed.c_str(), 0);
        if (!setup.empty()) unlinkat(st.folder, setup.c_str(), 0);
        rc = PMERR_SPL_CANNOT_WRITE;
      }
    }
  }
  unlinkat(st.folder, st.draft_name.c_str(), 0);
  close(st.draft_fd);
  st.draft_fd = -1;
  return rc;
}

// The file is the spooler's once it is handed over, so it goes whatever happens.
ULONG SubmitJob(const Job& job, const std::string& pdf_path) {
  std::unique_ptr<Spool> spool;
  ULONG rc = Spool::Open("", job.queue, &spool);
  if (rc == NO_ERROR) rc = spool->Check(job);
  if (rc == NO_ERROR) {
    // The document is copied into the job's draft, which is then handed over as any job's.
    std::ifstream from(pdf_path, std::ios::binary);
    std::ofstream to(spool->draft(), std::ios::binary | std::ios::trunc);
    to << from.rdbuf();
    to.flush();
    if (!from || !to) rc = PMERR_SPL_CANNOT_WRITE;
  }
  if (rc == NO_ERROR) rc = spool->Submit(job);
  unlink(pdf_path.c_str());
  return rc;
}

void PageSize(const std::string& queue, double* width_pt, double* height_pt) {
  Queue q;
  Paper p;
  if (FindQueue(queue, &q)) p = PaperOf(q);
  else LocalePaper(&p.width, &p.height);
  *width_pt = p.width;
  *height_pt = p.height;
}

bool MakeCupsDefault(const std::string& driver, const std::string& queue) {
  if (driver != "CUPS") return true;  // an embedded queue needs nothing beyond the profile
  Queue q;
  if (!FindQueue(driver, queue, &q)) return false;
  return CupsSetDefault(queue);
}

std::vector<Option> QueueOptions(const std::string& driver, const std::string& queue) {
  Queue q;
  if (!FindQueue(driver, queue, &q)) return {};
  if (q.cups) return CupsOptions(queue);
  return {{"media", q.page_size.empty() ? "A4" : q.page_size, {"A4", "Letter", "Legal", "A5", "A3"}},
          {"orientation-requested", "portrait", {"portrait", "landscape"}}};
}

}  // namespace pmspl

namespace {

// Whole records only: a record whose texts do not fit is left out, never cut, and ERROR_MORE_DATA
// says so. The texts follow all the records that fit, so the buffer is one block a caller may copy
// or free whole.
SPLERR EnumQueues(ULONG sources, PVOID pBuf, ULONG cbBuf, PULONG pcReturned, PULONG pcTotal,
                  PULONG pcbNeeded) {
  using namespace pmspl;
  auto now = std::chrono::steady_clock::now();
  std::vector<Queue> queues;
  if (pBuf && t_snapshot.valid && t_snapshot.sources == sources &&
      now - t_snapshot.taken < std::chrono::seconds(10)) {
    queues = std::move(t_snapshot.queues);
  } else {
    queues = AllQueues(sources);
  }
  t_snapshot.valid = false;
  size_t needed = 0;
  for (const Queue& q : queues) needed += sizeof(PRQINFO3) + TextsSize(q);
  if (pcTotal) *pcTotal = ULONG(queues.size());
  if (pcbNeeded) *pcbNeeded = ULONG(needed);
  if (!pBuf) {
    t_snapshot.queues = queues;
    t_snapshot.taken = now;
    t_snapshot.sources = sources;
    t_snapshot.valid = true;
    return queues.empty() ? NO_ERROR : NERR_BufTooSmall;
  }
  // As many whole records as fit: records first, then each one's texts and driver data.
  size_t fit = 0, used = 0;
  while (fit < queues.size() && used + sizeof(PRQINFO3) + TextsSize(queues[fit]) <= cbBuf)
    used += sizeof(PRQINFO3) + TextsSize(queues[fit++]);
  auto* records = static_cast<PRQINFO3*>(pBuf);
  char* texts = static_cast<char*>(pBuf) + fit * sizeof(PRQINFO3);
  auto put = [&](const std::string& s) {
    PSZ p = texts;
    std::memcpy(texts, s.c_str(), s.size() + 1);
    texts += s.size() + 1;
    return p;
  };
  for (size_t i = 0; i < fit; ++i) {
    const Queue& q = queues[i];
    char* start = texts;
    PRQINFO3& r = records[i];
    std::memset(&r, 0, sizeof r);
    r.pszName = put(q.name);
    r.uPriority = 50;
    r.pszSepFile = put("");
    r.pszPrProc = put(q.processor);
    r.pszComment = put(q.comment);
    r.pszPrinters = put(q.printers);
    r.pszDriverName = put(q.driver);
    r.pszParms = r.pszSepFile;
    texts = start + Align(size_t(texts - start));
    auto* drv = reinterpret_cast<PDRIVDATA>(texts);
    size_t drv_size = offsetof(DRIVDATA, abGeneralData) + q.options.size() + 1;
    std::memset(drv, 0, drv_size);
    drv->cb = LONG(drv_size);
    drv->lVersion = 1;
    std::string device = q.driver.substr(q.driver.find('.') == std::string::npos ? q.driver.size() : q.driver.find('.') + 1);
    std::strncpy(drv->szDeviceName, device.c_str(), sizeof drv->szDeviceName - 1);
    std::memcpy(drv->abGeneralData, q.options.c_str(), q.options.size() + 1);
    r.pDriverData = drv;
    texts += Align(drv_size);
  }
  if (pcReturned) *pcReturned = ULONG(fit);
  return fit < queues.size() ? ERROR_MORE_DATA : NO_ERROR;
}

}  // namespace

SPLERR SplEnumQueue(PCSZ pszComputerName, ULONG ulLevel, PVOID pBuf, ULONG cbBuf,
                    PULONG pcReturned, PULONG pcTotal, PULONG pcbNeeded, PVOID) {
  if (pcReturned) *pcReturned = 0;
  if (pcTotal) *pcTotal = 0;
  if (pcbNeeded) *pcbNeeded = 0;
  if (pszComputerName && *pszComputerName) return NERR_SpoolerNotLoaded;
  if (ulLevel != 3) return ERROR_INVALID_LEVEL;
  return base::Guarded([&]() -> APIRET {
    return EnumQueues(SPL_TV_EMBEDDED | SPL_TV_CUPS, pBuf, cbBuf, pcReturned, pcTotal, pcbNeeded);
  });
}

SPLERR SplTvEnumQueue(ULONG flSources, PVOID pBuf, ULONG cbBuf, PULONG pcReturned,
                      PULONG pcTotal, PULONG pcbNeeded) {
  if (pcReturned) *pcReturned = 0;
  if (pcTotal) *pcTotal = 0;
  if (pcbNeeded) *pcbNeeded = 0;
  return base::Guarded([&]() -> APIRET {
    return EnumQueues(flSources & (SPL_TV_EMBEDDED | SPL_TV_CUPS), pBuf, cbBuf, pcReturned,
                      pcTotal, pcbNeeded);
  });
}

// Here, the lowest layer that reads text, so the spooler's job names and the graphics
// layer's lines read bytes that are no UTF-8 the same way.
namespace os2 {

std::string TextAsUtf8(std::string_view text) {
  if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return std::string(text);
  std::string out;
  out.reserve(text.size() * 2);
  for (unsigned char c : text) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else {
      out.push_back(char(0xC0 | c >> 6));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace os2
