// System values by the old platform's index numbers, each as one 32-bit value.
#include <limits.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "base/errors.h"
#include "os2err.h"
#include "os2file.h"
#include "doscalls/paths.h"

// One value; false for an index this platform has nothing to say about.
static bool SysValue(ULONG index, uint32_t* v) {
  switch (index) {
    case QSV_MAX_PATH_LENGTH:
      *v = PATH_MAX;
      return true;
    case QSV_BOOT_DRIVE:
      *v = uint32_t(doscalls::BootDrive() - 'A' + 1);
      return true;
    case QSV_PAGE_SIZE:
      *v = uint32_t(sysconf(_SC_PAGESIZE));
      return true;
    case QSV_MS_COUNT: {
      struct timespec ts;
      clock_gettime(CLOCK_MONOTONIC, &ts);
      // Wraps after about 49 days, as the old millisecond counter did.
      *v = uint32_t(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
      return true;
    }
    case QSV_TIME_LOW:
    case QSV_TIME_HIGH: {
      uint64_t now = uint64_t(time(nullptr));
      *v = index == QSV_TIME_LOW ? uint32_t(now) : uint32_t(now >> 32);
      return true;
    }
    case QSV_TOTPHYSMEM:
    case QSV_TOTAVAILMEM: {
      struct sysinfo si;
      if (sysinfo(&si) != 0) return false;
      uint64_t bytes = uint64_t(index == QSV_TOTPHYSMEM ? si.totalram : si.freeram) * si.mem_unit;
      // The old value counts bytes in 32 bits; more memory than that shows as all ones.
      *v = bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(bytes);
      return true;
    }
    case QSV_MAX_COMP_LENGTH:
      *v = NAME_MAX;
      return true;
    default:
      return false;
  }
}

static APIRET QuerySysInfo(ULONG first, ULONG last, PVOID buffer, ULONG cb) {
  if (!buffer || first < 1 || last > QSV_MAX || first > last) return ERROR_INVALID_PARAMETER;
  if (cb < (last - first + 1) * 4) return ERROR_BUFFER_OVERFLOW;
  uint32_t values[QSV_MAX];
  for (ULONG i = first; i <= last; ++i)
    if (!SysValue(i, &values[i - first])) return ERROR_INVALID_PARAMETER;
  // Written only once every value is known, so a refused range leaves the buffer alone.
  std::memcpy(buffer, values, (last - first + 1) * 4);
  return NO_ERROR;
}

APIRET DosQuerySysInfo(ULONG first, ULONG last, PVOID buffer, ULONG cb) {
  return base::Guarded([&] { return QuerySysInfo(first, last, buffer, cb); });
}
