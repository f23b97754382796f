// The spooler: the queue list, its layout into SplEnumQueue's buffer, and the embedded
// queues that write each job as a PDF file.
#include <fcntl.h>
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

std::string ProfileValue(const char* app, const std::string& key) {
  std::string buffer(4096, '\0');
  ULONG n = PrfQueryProfileString(HINI_PROFILE, app, key.c_str(), nullptr, buffer.data(),
                                  ULONG(buffer.size()));
  return n ? std::string(buffer.c_str()) : std::string();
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

std::vector<Queue> AllQueues() {
  std::vector<Queue> all = EmbeddedQueues();
  std::vector<Queue> cups = CupsQueues();
  all.insert(all.end(), cups.begin(), cups.end());
  return all;
}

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
  std::vector<Queue> queues;
  // The configured queues are the period-free keys of the application, in the order the file
  // lists them; "<queue>.PageSize" keys give their paper.
  std::string path = os2::ProfilePath();
  std::ifstream in(path);
  std::string line, group;
  std::vector<std::string> names;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') {
      group = line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1);
      continue;
    }
    if (group != kQueuesApp) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    if (Designatable(key) && std::find(names.begin(), names.end(), key) == names.end())
      names.push_back(key);
  }
  for (const std::string& n : names)
    queues.push_back(MakeEmbedded(n, ProfileValue(kQueuesApp, n), ProfileValue(kQueuesApp, n + ".PageSize")));
  if (queues.empty()) queues.push_back(MakeEmbedded(kDefaultQueue, "", ProfileValue(kQueuesApp, std::string(kDefaultQueue) + ".PageSize")));
  return queues;
}

bool FindQueue(const std::string& name, Queue* queue) {
  for (Queue& q : EmbeddedQueues())
    if (q.name == name) { *queue = q; return true; }
  for (Queue& q : CupsQueues())
    if (q.name == name) { *queue = q; return true; }
  return false;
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
  // The job's record and its set-up data sit beside the PDF, under the same name.
  std::string base = placed.substr(0, placed.size() - 4);
  std::ofstream record(base + ".job", std::ios::trunc);
  record << "name=" << job.name << "\ncopies=" << job.copies << "\npriority=" << job.priority << "\n";
  if (!job.raw.empty()) {
    std::ofstream raw(base + ".setup", std::ios::binary | std::ios::trunc);
    raw.write(job.raw.data(), std::streamsize(job.raw.size()));
  }
  return NO_ERROR;
}

void PageSize(const std::string& queue, double* width_pt, double* height_pt) {
  Queue q;
  if (FindQueue(queue, &q)) {
    if (q.cups && CupsPageSize(queue, width_pt, height_pt)) return;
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
