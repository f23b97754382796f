// RxThread: REXX sub-procedures on threads of their own.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame.h"
#include "messages.h"
#include "os2err.h"
#include "os2res.h"
#include "os2thread.h"
#include "os2win.h"
#include "registry.h"
#include "register.h"
#include "tv/files.h"
#include "tv/threads.h"

namespace {

constexpr ULONG kSubProcType = 65535;
constexpr const char* kNotFound = "SubProc not found.";
// The answers to a thread that could not be started.
constexpr tv::Message kCreateMessages[] = {
    {ERROR_NOT_ENOUGH_MEMORY, "Out of memory"},
    {ERROR_INTERRUPT, "Interrupt"},
    {ERROR_PROTECTION_VIOLATION, "Protection violation"},
    {ERROR_MAX_THRDS_REACHED, "Too many threads"},
};

// What the new thread needs, owned by it from the moment it starts; everything is released
// when the sub-procedure ends, or at once when no thread starts.
struct Request {
  std::vector<RXSTRING> args;  // an omitted argument stays a null pointer
  std::vector<std::unique_ptr<char[]>> copies;
  bool in_storage = false;     // the table form: source text in memory
  std::string source;
  std::string run_name;
};

void SubProcThread(ULONG param) {
  std::unique_ptr<Request> req(reinterpret_cast<Request*>(uintptr_t(param)));
  // Regina keeps function registrations per thread: without these the sub-procedure could
  // not call the package.
  tv::RegisterOnThisThread();
  DosRexxThread(TRUE);
  // A sub-procedure may own windows: its thread gets an anchor block and a message queue
  // before it runs, as the old platform gave every such thread.
  WinThreadQueueSetup();

  RXSTRING instore[2];
  MAKERXSTRING(instore[0], req->source.data(), ULONG(req->source.size()));
  MAKERXSTRING(instore[1], nullptr, 0);  // no pre-translated image
  char buffer[4096];
  RXSTRING result;
  MAKERXSTRING(result, buffer, sizeof buffer);
  SHORT rc = 0;
  RexxStart(LONG(req->args.size()), req->args.empty() ? nullptr : req->args.data(),
            req->run_name.c_str(), req->in_storage ? instore : nullptr, "CMD", RXSUBROUTINE,
            nullptr, &rc, &result);
  DosRexxThread(FALSE);

  // The sub-procedure's result goes to no one; the interpreter's own storage goes back to it,
  // and so does the translated image it hands back for source in memory.
  if (result.strptr && result.strptr != buffer) RexxFreeMemory(result.strptr);
  if (req->in_storage && instore[1].strptr) RexxFreeMemory(instore[1].strptr);
}

uint32_t Little32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A resource of the sub-procedure table, with its size.
bool GetResource(ULONG id, const char** data, ULONG* size) {
  void* p = nullptr;
  if (DosGetResource(0, kSubProcType, id, &p) != NO_ERROR || !p) return false;
  if (DosQueryResourceSize(0, kSubProcType, id, size) != NO_ERROR) return false;
  *data = static_cast<const char*>(p);
  return true;
}

// The table form. Walks at most N names and never past the end of resource 2.
bool FindInTable(const char* count, ULONG count_size, const std::string& name, Request* req) {
  uint32_t n = count_size >= 4 ? Little32(reinterpret_cast<const unsigned char*>(count)) : 0;
  const char* names;
  ULONG names_size;
  if (n == 0 || !GetResource(2, &names, &names_size)) return false;
  size_t pos = 0;
  for (uint32_t k = 1; k <= n && pos < names_size; ++k) {
    const void* z = std::memchr(names + pos, 0, names_size - pos);
    size_t len = z ? size_t(static_cast<const char*>(z) - (names + pos)) : names_size - pos;
    if (len == name.size() && std::memcmp(names + pos, name.data(), len) == 0) {
      const char* text;
      ULONG text_size;
      if (k > 0xFFFFFFFFu - 2 || !GetResource(k + 2, &text, &text_size)) return false;
      const void* end = std::memchr(text, 0, text_size);
      size_t text_len = end ? size_t(static_cast<const char*>(end) - text) : text_size;
      req->in_storage = true;
      req->source.assign(text, text_len);
      req->run_name = name;
      return true;
    }
    pos += len + 1;
  }
  return false;
}

// The file form: SUBPROCS\NAME below the current directory. It must be there now, so that
// a missing file is answered here instead of by a thread that can never run it. A name is
// one file of that folder: with a separator or as '..' it would reach outside it
// ('..\EVIL'), so such a name is not found.
bool FindFile(const std::string& name, Request* req) {
  if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") return false;
  std::string host;
  if (os2::HostPath((".\\SUBPROCS\\" + name).c_str(), &host) != NO_ERROR) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(host, ec)) return false;
  req->run_name = host;
  return true;
}

APIRET StartSubProc(tv::Call& call) {
  if (!call.CountAtLeast(1) || !call.Present(0)) return tv::kIncorrectCall;
  // Cut at a zero byte, the name would be another sub-procedure's.
  if (call.HasZero(0)) {
    call.Set(kNotFound);
    return tv::kHandled;
  }
  std::string name = tv::UpperCopy(call.View(0));

  auto req = std::make_unique<Request>();
  for (ULONG i = 1; i < call.Count(); ++i) {
    RXSTRING a;
    MAKERXSTRING(a, nullptr, 0);
    if (!call.Omitted(i)) {
      // Copied whole, zero bytes included, with a zero byte after it. An empty text stays
      // an empty text: only an omitted argument is omitted.
      std::string_view given = call.Given(i);
      auto copy = std::make_unique<char[]>(given.size() + 1);
      if (!given.empty()) std::memcpy(copy.get(), given.data(), given.size());
      copy[given.size()] = '\0';
      MAKERXSTRING(a, copy.get(), given.size());
      req->copies.push_back(std::move(copy));
    }
    req->args.push_back(a);
  }

  const char* count;
  ULONG count_size;
  bool found = GetResource(1, &count, &count_size) ? FindInTable(count, count_size, name, req.get())
                                                   : FindFile(name, req.get());
  if (!found) {
    call.Set(kNotFound);
    return tv::kHandled;
  }

  {
    os2::NoSuspend hold_off;  // other threads wait for the first look-up
    tv::PrepareRegistration();
  }
  TID tid = 0;
  APIRET rc = DosCreateThread(&tid, SubProcThread, ULONG(uintptr_t(req.get())), 0, 65536);
  if (rc == NO_ERROR) {
    req.release();  // the thread owns it now
    call.SetF("%u", unsigned(tid));
  } else if (const char* text = tv::MessageFor(rc, kCreateMessages)) {
    call.Set(text);
  } else {
    call.SetF("Unknown return code %d", int32_t(rc));
  }
  return tv::kHandled;
}

}  // namespace

// RxThread(name [, arg]...): runs the sub-procedure NAME on a new thread and answers the
// thread's id. NAME comes from the program's sub-procedure table when it has one, else from
// the file SUBPROCS\NAME. Arguments reach the sub-procedure as given: an omitted one stays
// omitted, an empty one stays empty.
TV_FUNCTION(RxThread) { return StartSubProc(call); }
