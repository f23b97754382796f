// The spooler: the queue list, its layout into SplEnumQueue's buffer, and the embedded
// queues that write each job as a PDF file.
#include <fcntl.h>
#include <glib.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "os2err.h"
#include "spooler.h"

namespace spl {

namespace {

constexpr const char* kQueuesApp = "TOLVANES_PDF_QUEUES";
constexpr const char* kDefaultQueue = "PDF";

std::string Home() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/tmp";
}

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
  q.folder = !folder.empty() ? folder : name == kDefaultQueue ? Home() + "/PDF" : Home() + "/PDF/" + name;
  if (q.folder[0] == '~') q.folder = Home() + q.folder.substr(1);
  q.page_size = page;
  q.options = "media=" + (page.empty() ? std::string("default") : page) + "\norientation=portrait\n";
  return q;
}

// The snapshot a size query took, for the filling call that follows it on the same thread.
struct Snapshot {
  std::vector<Queue> queues;
  std::chrono::steady_clock::time_point taken;
  bool valid = false;
};
thread_local Snapshot t_snapshot;

size_t Align(size_t n) { return (n + 7) & ~size_t(7); }

size_t TextsSize(const Queue& q) {
  size_t n = q.name.size() + q.comment.size() + q.processor.size() + q.printers.size() +
             q.driver.size() + 6;  // each with its null, and the empty separator-file text
  return Align(n) + Align(offsetof(DRIVDATA, abGeneralData) + q.options.size() + 1);
}

// Page sizes by name, in points.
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

std::string SafeFileName(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') out.push_back('_');
    else out.push_back(char(c));
  }
  size_t start = out.find_first_not_of(". ");
  out = start == std::string::npos ? std::string() : out.substr(start);
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.size() > 200) out.resize(200);
  if (out.empty()) out = "job";
  return out;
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
  if (queues.empty())
    queues.push_back(MakeEmbedded(kDefaultQueue, "", value(std::string(kDefaultQueue) + ".PageSize")));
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

bool FindQueue(const std::string& name, Queue* queue) {
  // The embedded queues cost a read of the profile, so they are always taken afresh.
  for (Queue& q : EmbeddedQueues())
    if (q.name == name) {
      *queue = q;
      return true;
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

std::vector<Queue> AllQueues() {
  std::vector<Queue> all = EmbeddedQueues();
  std::vector<Queue> cups = CupsQueues();
  all.insert(all.end(), cups.begin(), cups.end());
  Remember(all);
  return all;
}

ULONG CheckJob(const Job& job) {
  Queue q;
  if (!FindQueue(job.queue, &q)) return NERR_QNotFound;
  // Both sources take 1 to 999 copies and priorities 1 to 99 (the old scale; CUPS's is 1 to 100).
  if (job.copies < 1 || job.copies > 999 || job.priority < 1 || job.priority > 99)
    return PMERR_SPL_INV_FORMS;
  return NO_ERROR;
}

namespace {

// Copies src into the folder under a temporary name, then links it to the first free final
// name, so no half-written file ever stands under a final name.
ULONG Place(const std::string& src, const std::string& folder, const std::string& stem,
            const std::string& ext, std::string* placed) {
  std::string temp = folder + "/.tvjob-" + std::to_string(getpid()) + "-" +
                     std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  {
    std::ifstream from(src, std::ios::binary);
    std::ofstream to(temp, std::ios::binary | std::ios::trunc);
    if (!from || !to) { unlink(temp.c_str()); return PMERR_SPL_CANNOT_WRITE; }
    to << from.rdbuf();
    to.flush();
    if (!to) { to.close(); unlink(temp.c_str()); return PMERR_SPL_CANNOT_WRITE; }
  }
  int fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return PMERR_SPL_CANNOT_WRITE;
  }
  close(fd);
  for (int n = 1; n < 100000; ++n) {
    std::string name = folder + "/" + stem + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ext;
    if (link(temp.c_str(), name.c_str()) == 0) {
      unlink(temp.c_str());
      *placed = name;
      return NO_ERROR;
    }
    if (errno != EEXIST) break;
  }
  unlink(temp.c_str());
  return PMERR_SPL_CANNOT_WRITE;
}

// Writes a whole file under a temporary name beside it and renames it into place.
bool WriteWhole(const std::string& path, const std::string& data) {
  std::string temp = path + ".part";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
  if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(temp.c_str());
  return ok;
}

void MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

}  // namespace

ULONG SubmitJob(const Job& job, const std::string& pdf_path) {
  ULONG rc = CheckJob(job);
  if (rc != NO_ERROR) { unlink(pdf_path.c_str()); return rc; }
  Queue q;
  FindQueue(job.queue, &q);
  if (q.cups) {
    rc = CupsSubmit(job, pdf_path);
    unlink(pdf_path.c_str());
    return rc;
  }
  MakeFolders(q.folder);
  std::string placed;
  rc = Place(pdf_path, q.folder, SafeFileName(job.name), ".pdf", &placed);
  unlink(pdf_path.c_str());
  if (rc != NO_ERROR) return rc;
  // The job's record and its set-up data sit beside the PDF, under the same name. A job
  // whose record cannot be written is taken back whole.
  std::string base = placed.substr(0, placed.size() - 4);
  std::string setup = job.raw.empty() ? std::string() : base + ".setup";
  GKeyFile* record = g_key_file_new();
  g_key_file_set_string(record, "Job", "name", job.name.c_str());
  g_key_file_set_string(record, "Job", "queue", job.queue.c_str());
  g_key_file_set_uint64(record, "Job", "copies", job.copies);
  g_key_file_set_uint64(record, "Job", "priority", job.priority);
  g_key_file_set_string(record, "Job", "document", placed.substr(placed.rfind('/') + 1).c_str());
  if (!setup.empty())
    g_key_file_set_string(record, "Job", "setup", setup.substr(setup.rfind('/') + 1).c_str());
  gsize size = 0;
  gchar* text = g_key_file_to_data(record, &size, nullptr);
  g_key_file_free(record);
  bool ok = text && (setup.empty() || WriteWhole(setup, job.raw)) &&
            WriteWhole(base + ".job", std::string(text, size));
  g_free(text);
  if (!ok) {
    unlink(placed.c_str());
    if (!setup.empty()) unlink(setup.c_str());
    return PMERR_SPL_CANNOT_WRITE;
  }
  return NO_ERROR;
}

void PageSize(const std::string& queue, double* width_pt, double* height_pt) {
  Queue q;
  if (FindQueue(queue, &q)) {
    if (q.cups && CupsPageSize(q, width_pt, height_pt)) return;
    if (!q.cups && NamedPageSize(q.page_size, width_pt, height_pt)) return;
  }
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

bool MakeCupsDefault(const std::string& queue) {
  Queue q;
  if (!FindQueue(queue, &q)) return false;
  return !q.cups || CupsSetDefault(queue);
}

std::vector<Option> QueueOptions(const std::string& queue) {
  Queue q;
  if (!FindQueue(queue, &q)) return {};
  if (q.cups) return CupsOptions(queue);
  return {{"media", q.page_size.empty() ? "A4" : q.page_size, {"A4", "Letter", "Legal", "A5", "A3"}},
          {"orientation-requested", "portrait", {"portrait", "landscape"}}};
}

}  // namespace spl

SPLERR SplEnumQueue(PCSZ pszComputerName, ULONG ulLevel, PVOID pBuf, ULONG cbBuf,
                    PULONG pcReturned, PULONG pcTotal, PULONG pcbNeeded, PVOID) {
  if (pcReturned) *pcReturned = 0;
  if (pcTotal) *pcTotal = 0;
  if (pcbNeeded) *pcbNeeded = 0;
  if (pszComputerName && *pszComputerName) return NERR_SpoolerNotLoaded;
  if (ulLevel != 3) return ERROR_INVALID_LEVEL;
  using namespace spl;
  auto now = std::chrono::steady_clock::now();
  std::vector<Queue> queues;
  if (pBuf && t_snapshot.valid && now - t_snapshot.taken < std::chrono::seconds(10)) {
    queues = std::move(t_snapshot.queues);
  } else {
    queues = AllQueues();
  }
  t_snapshot.valid = false;
  size_t needed = 0;
  for (const Queue& q : queues) needed += sizeof(PRQINFO3) + TextsSize(q);
  if (pcTotal) *pcTotal = ULONG(queues.size());
  if (pcbNeeded) *pcbNeeded = ULONG(needed);
  if (!pBuf) {
    t_snapshot.queues = queues;
    t_snapshot.taken = now;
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
