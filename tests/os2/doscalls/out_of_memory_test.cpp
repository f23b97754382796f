// Running out of memory inside a service: each allocation of a call is made to fail in turn,
// and the service must answer ERROR_NOT_ENOUGH_MEMORY (or its usual answer, when the failed
// allocation was one it can do without), never let the exception out to its caller.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <thread>

#include "os2err.h"
#include "os2file.h"
#include "os2ctl.h"
#include "os2gpi.h"
#include "os2res.h"
#include "os2sem.h"
#include "os2spl.h"
#include "os2win.h"
#include "os2thread.h"
#include "path_fixture.h"
#include "tv/files.h"

namespace {
// The allocation of this thread that fails next: 0 the next one, -1 none.
thread_local long t_fail_in = -1;
thread_local bool t_failed = false;
}  // namespace

void* operator new(size_t n) {
  if (t_fail_in >= 0 && t_fail_in-- == 0) {
    t_failed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
// The nothrow forms too (the controls make their state with them), so every allocation and
// its release go through the same pair.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return operator new(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

void Nothing(ULONG) {}

class OutOfMemory : public ScratchHome {};

TEST_F(OutOfMemory, EveryFailedAllocationIsAnswered) {
  MakeDir("root/DATA");
  MakeFile("root/DATA/report.txt");
  Link("d:", At("root"));
  char buf[1024];
  struct Case {
    const char* what;
    std::function<APIRET()> call;
  };
  const Case cases[] = {
      {"HostPath", [] { std::string host; return os2::HostPath("d:\\DATA\\REPORT.TXT", &host); }},
      {"DosFindFirst",
       [&] {
         HDIR h = HDIR_CREATE;
         ULONG count = 1;
         APIRET rc = DosFindFirst("D:\\DATA\\*.TXT", &h, FILE_NORMAL, buf, sizeof buf, &count,
                                  FIL_STANDARD);
         if (rc == NO_ERROR) DosFindClose(h);
         return rc;
       }},
      {"DosSearchPath",
       [&] { return DosSearchPath(SEARCH_PATH, "D:\\DATA;D:\\", "REPORT.TXT", buf, sizeof buf); }},
      // A name longer than a string keeps in place, so building it allocates.
      {"DosEditName",
       [&] { return DosEditName(1, "quarterly-report-2026.txt", "*.bak", buf, sizeof buf); }},
      {"DosQueryFSAttach",
       [&] {
         ULONG cb = sizeof buf;
         return DosQueryFSAttach("D:", 0, FSAIL_QUERYNAME, reinterpret_cast<PFSQBUFFER2>(buf),
                                 &cb);
       }},
      {"DosQuerySysInfo",
       [&] { return DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, buf, sizeof buf); }},
      {"DosSetPriority", [] { return DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, 0, 0); }},
      {"DosKillProcess", [] { return DosKillProcess(DKP_PROCESSTREE, 0x3FFFFFFF); }},
      {"DosCreateThread",
       [] {
         TID tid = 0;
         return DosCreateThread(&tid, Nothing, 0, 0, 0);
       }},
      // Semaphores: the handle's record is an allocation of its own.
      {"DosCreateEventSem",
       [] {
         HEV h = 0;
         APIRET rc = DosCreateEventSem(nullptr, &h, 0, FALSE);
         if (rc == NO_ERROR) rc = DosCloseEventSem(h);
         return rc;
       }},
      {"DosOpenMutexSem",
       [] {
         static HMTX created = [] {
           HMTX h = 0;
           DosCreateMutexSem("\\SEM32\\TEST\\MEMORY", &h, 0, FALSE);
           return h;
         }();
         HMTX h = 0;
         APIRET rc = DosOpenMutexSem("\\SEM32\\TEST\\MEMORY", &h);
         if (rc == NO_ERROR) rc = DosCloseMutexSem(h);
         return created ? rc : ERROR_INVALID_HANDLE;
       }},
      // A module: its record and its handle are made on the first load, and found again.
      {"DosLoadModule",
       [] {
         setenv("TOLVANES_MODULE_PATH", TV_TEST_MODULES, 1);
         HMODULE h = 0;
         APIRET rc = DosLoadModule(nullptr, 0, "tvtest_res", &h);
         if (rc == NO_ERROR) rc = DosFreeModule(h);
         return rc;
       }},
      // The spooler's and the profile's services: their failure values stand for the code.
      {"SplTvEnumQueue",
       [&] {
         ULONG returned = 0, total = 0, needed = 0;
         return APIRET(SplTvEnumQueue(SPL_TV_EMBEDDED, buf, sizeof buf, &returned, &total, &needed));
       }},
      {"PrfWriteProfileString",
       []() -> APIRET {
         return PrfWriteProfileString(HINI_PROFILE, "Memory", "key", "a value") ? NO_ERROR
                                                                                 : ERROR_NOT_ENOUGH_MEMORY;
       }},
      // The window and graphics services: a window's text (a long one is allocated), a window
      // made and ended, a presentation space made and ended.
      {"WinSetWindowText",
       []() -> APIRET {
         static HWND h = [] {
           WinThreadQueueSetup();
           return WinCreateWindow(HWND_OBJECT, WC_STATIC, "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1,
                                  nullptr, nullptr);
         }();
         static const std::string text(200, 'x');
         return WinSetWindowText(h, text.c_str()) ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
       }},
      {"WinCreateWindow",
       []() -> APIRET {
         WinThreadQueueSetup();
         HWND h = WinCreateWindow(HWND_OBJECT, WC_LISTBOX, "", 0, 0, 0, 50, 50, 0, HWND_TOP, 2,
                                  nullptr, nullptr);
         if (!h) return ERROR_NOT_ENOUGH_MEMORY;
         return WinDestroyWindow(h) ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
       }},
      {"GpiCreatePS",
       []() -> APIRET {
         static HDC hdc = pmgpi::CreateMemoryDC(20, 20);
         SIZEL page{0, 0};
         HPS hps = GpiCreatePS(0, hdc, &page, PU_PELS | GPIA_ASSOC);
         if (!hps) return ERROR_NOT_ENOUGH_MEMORY;
         return GpiDestroyPS(hps) ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
       }},
      {"PrfQueryProfileString",
       [&]() -> APIRET {
         return PrfQueryProfileString(HINI_PROFILE, "Memory", "absent", "the default", buf,
                                      sizeof buf) == sizeof "the default"
                    ? NO_ERROR
                    : ERROR_NOT_ENOUGH_MEMORY;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const APIRET usual = c.call();  // also does each service's one-time set-up
    for (long n = 0;; ++n) {
      t_failed = false;
      t_fail_in = n;
      APIRET rc = 0;
      try {
        rc = c.call();
      } catch (...) {
        t_fail_in = -1;
        ADD_FAILURE() << "an exception left the service at allocation " << n;
        break;
      }
      t_fail_in = -1;
      if (!t_failed) {  // every allocation of the call has been failed once
        EXPECT_EQ(usual, rc);
        break;
      }
      if (rc != ERROR_NOT_ENOUGH_MEMORY) EXPECT_EQ(usual, rc) << "at allocation " << n;
    }
  }
}

}  // namespace
