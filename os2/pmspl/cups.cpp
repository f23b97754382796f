// CUPS as a source of queues, through libcups. Every request first connects with a short
// time limit, so a machine without a CUPS server pays a bounded wait and still gets the
// embedded queues; and every wait for an answer on that connection has a time limit too, so
// a server that takes the connection but never answers (stopped, or hung) costs a few
// seconds, not the minutes libcups would otherwise wait.
#include <cups/cups.h>
#include <cups/ipp.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "os2err.h"
#include "pmspl/spooler.h"

namespace pmspl {

namespace {

constexpr int kConnectMs = 1000;
constexpr double kAnswerSeconds = 3.0;

// Gives up on a wait for the server's answer once its time is over (libcups would go on).
int GiveUp(http_t*, void*) { return 0; }

// A connection to the user's CUPS server, or none.
// One connection a request, opened and closed around it: a connection kept between calls would have
// to be shared by threads (libcups' http_t is not) and would go stale when the server restarts.
class Connection {
 public:
  Connection() {
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                         kConnectMs, nullptr);
    if (http_) httpSetTimeout(http_, kAnswerSeconds, GiveUp, nullptr);
  }
  ~Connection() {
    if (http_) httpClose(http_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  http_t* get() const { return http_; }

 private:
  http_t* http_;
};

// The destinations, freed when dropped.
class Dests {
 public:
  explicit Dests(http_t* http) { count_ = http ? cupsGetDests2(http, &dests_) : 0; }
  ~Dests() { cupsFreeDests(count_, dests_); }
  Dests(const Dests&) = delete;
  Dests& operator=(const Dests&) = delete;
  int count() const { return count_; }
  cups_dest_t* get() { return dests_; }
  cups_dest_t* Find(const std::string& name) {
    return cupsGetDest(name.c_str(), nullptr, count_, dests_);
  }

 private:
  int count_ = 0;
  cups_dest_t* dests_ = nullptr;
};

std::string DestOption(cups_dest_t* d, const char* name) {
  const char* v = cupsGetOption(name, d->num_options, d->options);
  return v ? v : "";
}

}  // namespace

namespace {

// The driver field is "CUPS.<model>", so the part before the period names the source (DevOpenDC's
// driver name picks CUPS with it) and the part after is what a person reads.
Queue FromDest(cups_dest_t* d) {
  Queue q;
  q.cups = true;
  q.name = d->name;
  q.comment = DestOption(d, "printer-info");
  q.processor = "CUPS";
  q.printers = d->name;
  std::string model = DestOption(d, "printer-make-and-model");
  q.driver = "CUPS." + (model.empty() ? std::string(d->name) : model);
  for (int k = 0; k < d->num_options; ++k)
    q.options += std::string(d->options[k].name) + "=" + d->options[k].value + "\n";
  return q;
}

}  // namespace

std::vector<Queue> CupsQueues() {
  std::vector<Queue> queues;
  Connection c;
  if (!c.get()) return queues;
  Dests dests(c.get());
  for (int i = 0; i < dests.count(); ++i) {
    cups_dest_t* d = &dests.get()[i];
    if (d->instance) continue;  // instances are the user's option sets, not queues
    queues.push_back(FromDest(d));
  }
  return queues;
}

bool CupsQueue(const std::string& name, Queue* queue) {
  Connection c;
  if (!c.get()) return false;
  cups_dest_t* d = cupsGetNamedDest(c.get(), name.c_str(), nullptr);
  if (!d) return false;
  *queue = FromDest(d);
  cupsFreeDests(1, d);
  return true;
}

// The user's default (lpoptions), written through libcups: the server's own default needs an
// administrator and would change it for everyone.
bool CupsSetDefault(const std::string& queue) {
  Connection c;
  if (!c.get()) return false;
  Dests dests(c.get());
  cups_dest_t* target = dests.Find(queue);
  if (!target) return false;
  for (int i = 0; i < dests.count(); ++i) dests.get()[i].is_default = 0;
  target->is_default = 1;
  return cupsSetDests2(c.get(), dests.count(), dests.get()) == 0;
}

// A job that fails half way is cancelled, so the server never prints part of it; every failure is
// PMERR_SPL_PRINT_ABORT, the one answer the old callers have for a job the spooler could not take.
ULONG CupsSubmit(const Job& job, const std::string& pdf_path) {
  // The document is read whole before the server hears of the job: one that cannot be read
  // (gone, unreadable, cut short by an error) is a failed job, never an empty one sent as if
  // it had printed.
  std::vector<char> pdf;
  {
    std::ifstream in(pdf_path, std::ios::binary);
    if (!in) return PMERR_SPL_PRINT_ABORT;
    pdf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad() || pdf.empty()) return PMERR_SPL_PRINT_ABORT;
  }
  Connection c;
  if (!c.get()) return PMERR_SPL_PRINT_ABORT;
  cups_option_t* options = nullptr;
  int n = 0;
  n = cupsAddOption("copies", std::to_string(job.copies).c_str(), n, &options);
  n = cupsAddOption("job-priority", std::to_string(job.priority).c_str(), n, &options);
  // A job's name is a text of at most 255 bytes for CUPS; control characters (line ends
  // among them) would reach its logs and listings.
  std::string name = CleanName(job.name, 255);
  int id = cupsCreateJob(c.get(), job.queue.c_str(), name.c_str(), n, options);
  cupsFreeOptions(n, options);
  if (id <= 0) return PMERR_SPL_PRINT_ABORT;
  auto send = [&](const char* format, const char* data, size_t size, bool last) {
    if (cupsStartDocument(c.get(), job.queue.c_str(), id, name.c_str(), format, last) !=
        HTTP_STATUS_CONTINUE)
      return false;
    if (size && cupsWriteRequestData(c.get(), data, size) != HTTP_STATUS_CONTINUE) return false;
    return cupsFinishDocument(c.get(), job.queue.c_str()) == IPP_STATUS_OK;
  };
  bool ok = true;
  // Set-up data goes first, as a raw document of the same job, untouched.
  if (!job.raw.empty()) ok = send(CUPS_FORMAT_RAW, job.raw.data(), job.raw.size(), false);
  if (ok) ok = send(CUPS_FORMAT_PDF, pdf.data(), pdf.size(), true);
  if (!ok) {
    cupsCancelJob2(c.get(), job.queue.c_str(), id, 0);
    return PMERR_SPL_PRINT_ABORT;
  }
  return NO_ERROR;
}

namespace {

// CUPS counts in hundredths of a millimetre.
void FromSize(const cups_size_t& size, Paper* paper) {
  auto pt = [](int hundredths_mm) { return hundredths_mm * 72.0 / 2540.0; };
  paper->width = pt(size.width);
  paper->height = pt(size.length);
  paper->left = pt(size.left);
  paper->bottom = pt(size.bottom);
  paper->right = pt(size.right);
  paper->top = pt(size.top);
}

}  // namespace

bool CupsPaper(const Queue& queue, Paper* paper) {
  // The user's or the queue's "media" option, as listed; else the printer's default media.
  std::string media;
  for (size_t at = 0; at < queue.options.size();) {
    size_t end = queue.options.find('\n', at);
    if (end == std::string::npos) end = queue.options.size();
    if (queue.options.compare(at, 6, "media=") == 0) media = queue.options.substr(at + 6, end - at - 6);
    at = end + 1;
  }
  Connection c;
  cups_dest_t* d = c.get() ? cupsGetNamedDest(c.get(), queue.name.c_str(), nullptr) : nullptr;
  cups_dinfo_t* info = d ? cupsCopyDestInfo(c.get(), d) : nullptr;
  bool found = false;
  cups_size_t size{};
  // The printer's own record of the size gives its margins too.
  if (info && !media.empty())
    found = cupsGetDestMediaByName(c.get(), d, info, media.c_str(), CUPS_MEDIA_FLAGS_DEFAULT, &size);
  if (!found && info && media.empty())
    found = cupsGetDestMediaDefault(c.get(), d, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
  if (found && size.width > 0 && size.length > 0) {
    FromSize(size, paper);
  } else if (!media.empty()) {
    // A size the printer does not list: its dimensions by name, with no margins known.
    found = false;
    pwg_media_t* pwg = pwgMediaForPWG(media.c_str());
    if (!pwg) pwg = pwgMediaForLegacy(media.c_str());
    if (pwg) {
      *paper = Paper{};
      paper->width = pwg->width * 72.0 / 2540.0;
      paper->height = pwg->length * 72.0 / 2540.0;
      found = true;
    }
  } else {
    found = false;
  }
  if (info) cupsFreeDestInfo(info);
  if (d) cupsFreeDests(1, d);
  return found;
}

// The options the job-properties dialog shows: the three a person picks most, with the choices the
// printer says it takes, and copies. An option the printer says nothing about is left out, not
// shown empty.
std::vector<pmspl::Option> CupsOptions(const std::string& queue) {
  std::vector<pmspl::Option> out;
  Connection c;
  if (!c.get()) return out;
  Dests dests(c.get());
  cups_dest_t* d = dests.Find(queue);
  if (!d) return out;
  cups_dinfo_t* info = cupsCopyDestInfo(c.get(), d);
  for (const char* name : {"media", "sides", "orientation-requested"}) {
    pmspl::Option o;
    o.name = name;
    o.value = DestOption(d, name);
    if (info) {
      ipp_attribute_t* supported = cupsFindDestSupported(c.get(), d, info, name);
      for (int i = 0; supported && i < ippGetCount(supported); ++i) {
        if (ippGetValueTag(supported) == IPP_TAG_ENUM || ippGetValueTag(supported) == IPP_TAG_INTEGER)
          o.choices.push_back(std::to_string(ippGetInteger(supported, i)));
        else if (const char* s = ippGetString(supported, i, nullptr))
          o.choices.emplace_back(s);
      }
      if (o.value.empty()) {
        ipp_attribute_t* def = cupsFindDestDefault(c.get(), d, info, name);
        if (def && ippGetValueTag(def) != IPP_TAG_ENUM && ippGetString(def, 0, nullptr))
          o.value = ippGetString(def, 0, nullptr);
        else if (def)
          o.value = std::to_string(ippGetInteger(def, 0));
      }
    }
    if (!o.choices.empty() || !o.value.empty()) out.push_back(std::move(o));
  }
  if (info) cupsFreeDestInfo(info);
  out.push_back({"copies", DestOption(d, "copies").empty() ? "1" : DestOption(d, "copies"), {}});
  return out;
}

}  // namespace pmspl
