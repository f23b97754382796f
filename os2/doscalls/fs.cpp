// What serves a drive: the file-system type from the mount table, the volume label from
// the mounted file system itself or else from the device behind it (libblkid), the block
// counts from statvfs. And DosError, which has
// nothing to switch here since the host never shows hard-error messages.
#include "doscalls/fs.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>
#include <unistd.h>

#include "base/errors.h"
#include "base/owners.h"
#include "os2err.h"
#include "os2file.h"
#include "doscalls/paths.h"
#include "tv/files.h"

static std::atomic<ULONG> g_hard_errors{FERR_ENABLEHARDERR};

APIRET DosError(ULONG error) {
  return base::Guarded([&]() -> APIRET {
    if (error & ~ULONG(FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION)) return ERROR_INVALID_PARAMETER;
    g_hard_errors.store(error, std::memory_order_relaxed);
    return NO_ERROR;
  });
}

ULONG DosErrorState() { return g_hard_errors.load(std::memory_order_relaxed); }

namespace doscalls {

// Mount table fields escape blanks, tabs, new lines and backslashes as \ooo.
static std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7' &&
        s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool ParseMountLine(const std::string& line, Mount* mount, unsigned* major, unsigned* minor) {
  // id parent major:minor root point options [optional fields...] - type source options
  std::vector<std::string> f;
  for (size_t i = 0; i < line.size();) {
    size_t j = line.find(' ', i);
    if (j == std::string::npos) j = line.size();
    if (j > i) f.push_back(line.substr(i, j - i));
    i = j + 1;
  }
  if (f.size() < 9) return false;
  size_t dash = 6;
  while (dash < f.size() && f[dash] != "-") ++dash;
  if (dash + 2 >= f.size()) return false;
  if (std::sscanf(f[2].c_str(), "%u:%u", major, minor) != 2) return false;
  mount->point = Unescape(f[4]);
  mount->type = Unescape(f[dash + 1]);
  mount->source = Unescape(f[dash + 2]);
  return true;
}

static bool Holds(const std::string& point, const std::string& folder) {
  if (point == "/") return true;
  return folder.compare(0, point.size(), point) == 0 &&
         (folder.size() == point.size() || folder[point.size()] == '/');
}

bool MountOf(const std::string& folder, Mount* mount) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return false;
  std::ifstream table("/proc/self/mountinfo");
  if (!table) return false;
  // A stream turns an exception inside a read into a failed read; running out of memory
  // must not read as "no mount", so it is let through (a read error stays a failed read).
  table.exceptions(std::ios::badbit);
  bool found = false, found_on_device = false;
  std::string line;
  for (;;) {
    try {
      if (!std::getline(table, line)) break;
    } catch (const std::ios_base::failure&) {
      return false;
    }
    Mount m;
    unsigned maj = 0, min = 0;
    if (!ParseMountLine(line, &m, &maj, &min) || !Holds(m.point, folder)) continue;
    bool on_device = makedev(maj, min) == st.st_dev;
    // Later lines are mounted over earlier ones, so ties go to the later line.
    bool better = !found || (on_device && !found_on_device) ||
                  (on_device == found_on_device && m.point.size() >= mount->point.size());
    if (better) {
      *mount = std::move(m);
      found = true;
      found_on_device = on_device;
    }
  }
  return found;
}

bool IsRemoteType(const std::string& type) {
  static const char* const kRemote[] = {"nfs",  "nfs4",      "cifs",   "smb3",   "smbfs",
                                        "9p",   "afs",       "ceph",   "glusterfs", "ncpfs",
                                        "coda", "lustre",    "davfs",  "fuse.sshfs",
                                        "fuse.rclone", "fuse.davfs2", "fuse.glusterfs"};
  for (const char* r : kRemote)
    if (type == r) return true;
  return false;
}

// Looks a device up in the system's blkid cache without probing or changing the cache.
static APIRET CachedLabel(const std::string& device, std::string* label) {
  blkid_cache cache;
  if (blkid_get_cache(&cache, nullptr) != 0) return ERROR_ACCESS_DENIED;
  APIRET rc = ERROR_ACCESS_DENIED;
  if (blkid_dev dev = blkid_get_dev(cache, device.c_str(), BLKID_DEV_FIND)) {
    blkid_tag_iterate it = blkid_tag_iterate_begin(dev);
    const char *type, *value;
    while (blkid_tag_next(it, &type, &value) == 0) {
      if (std::strcmp(type, "TYPE") == 0) rc = NO_ERROR;  // the cache knows this device
      if (std::strcmp(type, "LABEL") == 0) {
        *label = value;
        rc = NO_ERROR;
      }
    }
    blkid_tag_iterate_end(it);
  }
  blkid_put_cache(cache);
  return rc;
}

APIRET ReadLabel(const std::string& device, std::string* label) {
  label->clear();
  blkid_probe probe = blkid_new_probe_from_filename(device.c_str());
  if (!probe) {
    if (errno == EACCES || errno == EPERM) return CachedLabel(device, label);
    return ERROR_NOT_READY;
  }
  blkid_probe_enable_superblocks(probe, 1);
  blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE);
  int r = blkid_do_safeprobe(probe);
  APIRET rc = NO_ERROR;
  if (r == 0) {
    const char* value = nullptr;
    size_t len = 0;
    if (blkid_probe_lookup_value(probe, "LABEL", &value, &len) == 0 && value)
      *label = std::string(value, strnlen(value, len));
  } else if (r == -1) {
    rc = ERROR_NOT_READY;  // the device could not be read
  }
  // r == 1 (nothing known on it) and r == -2 (ambiguous) mean no label we can name.
  blkid_free_probe(probe);
  return rc;
}

#ifndef FS_IOC_GETFSLABEL
#define FSLABEL_MAX 256
#define FS_IOC_GETFSLABEL _IOR(0x94, 49, char[FSLABEL_MAX])
#endif

// The label as the mounted file system tells it (ext4, btrfs, xfs, f2fs): any user who may
// open the folder gets it, no access to the device needed. False when the file system does
// not answer this question.
static bool MountedLabel(const std::string& folder, std::string* label) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[FSLABEL_MAX + 1] = {};
  int r;
  do {
    r = ioctl(fd, FS_IOC_GETFSLABEL, buf);
  } while (r < 0 && errno == EINTR);
  close(fd);
  if (r != 0) return false;
  *label = std::string(buf, strnlen(buf, FSLABEL_MAX));
  return true;
}

APIRET LabelOfFolder(const std::string& folder, std::string* label) {
  label->clear();
  if (MountedLabel(folder, label)) return NO_ERROR;
  Mount m;
  if (!MountOf(folder, &m)) return ERROR_NOT_READY;
  std::string device;
  struct stat st;
  if (!m.source.empty() && m.source[0] == '/' && stat(m.source.c_str(), &st) == 0 &&
      S_ISBLK(st.st_mode)) {
    device = m.source;
  } else if (stat(folder.c_str(), &st) == 0 && major(st.st_dev) != 0) {
    // Sources such as /dev/root name no node; the device number still leads to one.
    if (base::CText name{blkid_devno_to_devname(st.st_dev)}) device = name.get();
  }
  if (device.empty()) return NO_ERROR;  // tmpfs, proc, overlay, shares: no device, no label
  return ReadLabel(device, label);
}

}  // namespace doscalls

// The drive letter for an old drive name, "C:" in either case; 0 when it is no such name.
static char LetterOfDeviceName(PCSZ device) {
  if (!device) return 0;
  std::string d(device);
  if (d.size() != 2) return 0;
  return doscalls::DriveOf(d);
}

static APIRET QueryFSAttach(PCSZ device, ULONG ordinal, ULONG level, PFSQBUFFER2 buffer,
                            PULONG cbBuffer) {
  (void)ordinal;  // used by the levels that count devices, which this platform does not have
  if (!buffer || !cbBuffer) return ERROR_INVALID_PARAMETER;
  if (level != FSAIL_QUERYNAME) return ERROR_INVALID_LEVEL;
  char letter = LetterOfDeviceName(device);
  if (!letter) return ERROR_INVALID_DRIVE;
  std::string folder;
  APIRET rc = os2::DriveFolder(letter, &folder);
  if (rc != NO_ERROR) return rc;
  doscalls::Mount m;
  if (!doscalls::MountOf(folder, &m)) return ERROR_NOT_READY;

  const char name[3] = {letter, ':', 0};
  size_t need = offsetof(FSQBUFFER2, szName) + 3 + m.type.size() + 1 + m.source.size() + 1;
  if (m.type.size() > 0xFFFF || m.source.size() > 0xFFFF) return ERROR_BUFFER_OVERFLOW;
  if (*cbBuffer < need) {
    *cbBuffer = need;
    return ERROR_BUFFER_OVERFLOW;
  }
  buffer->iType = doscalls::IsRemoteType(m.type) ? FSAT_REMOTEDRV : FSAT_LOCALDRV;
  buffer->cbName = 2;
  buffer->cbFSDName = USHORT(m.type.size());
  buffer->cbFSAData = USHORT(m.source.size());
  char* p = reinterpret_cast<char*>(buffer->szName);
  std::memcpy(p, name, 3);
  p += 3;
  std::memcpy(p, m.type.c_str(), m.type.size() + 1);
  p += m.type.size() + 1;
  std::memcpy(p, m.source.c_str(), m.source.size() + 1);
  *cbBuffer = need;
  return NO_ERROR;
}

APIRET DosQueryFSAttach(PCSZ device, ULONG ordinal, ULONG level, PFSQBUFFER2 buffer,
                        PULONG cbBuffer) {
  return base::Guarded([&] { return QueryFSAttach(device, ordinal, level, buffer, cbBuffer); });
}

// Keeps a block count within 32 bits by making the unit larger, so nothing is cut off.
static void FitUnits(uint64_t& sectors_per_unit, uint64_t& units, uint64_t& avail) {
  while (units > 0xFFFFFFFFull && sectors_per_unit <= 0x7FFFFFFFull) {
    sectors_per_unit *= 2;
    units /= 2;
    avail /= 2;
  }
  if (units > 0xFFFFFFFFull) units = 0xFFFFFFFFull;
  if (avail > 0xFFFFFFFFull) avail = 0xFFFFFFFFull;
}

static APIRET QueryFSInfo(ULONG disknum, ULONG level, PVOID buffer, ULONG cb) {
  if (!buffer) return ERROR_INVALID_PARAMETER;
  if (disknum > 26) return ERROR_INVALID_DRIVE;
  char letter = disknum == 0 ? doscalls::CurrentDrive() : char('A' + disknum - 1);
  if (level != FSIL_ALLOC && level != FSIL_VOLSER) return ERROR_INVALID_LEVEL;
  std::string folder;
  APIRET rc = os2::DriveFolder(letter, &folder);
  if (rc != NO_ERROR) return rc;

  if (level == FSIL_ALLOC) {
    if (cb < sizeof(FSALLOCATE)) return ERROR_BUFFER_OVERFLOW;
    struct statvfs vs;
    if (statvfs(folder.c_str(), &vs) != 0) return ERROR_NOT_READY;
    uint64_t unit = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
    uint64_t sectors = unit >= 512 ? unit / 512 : 1;
    uint64_t units = vs.f_blocks, avail = vs.f_bavail;
    FitUnits(sectors, units, avail);
    FSALLOCATE a = {};
    a.idFileSystem = uint32_t(vs.f_fsid);
    a.cSectorUnit = uint32_t(sectors);
    a.cUnit = uint32_t(units);
    a.cUnitAvail = uint32_t(avail);
    a.cbSector = 512;
    std::memcpy(buffer, &a, sizeof a);
    return NO_ERROR;
  }

  std::string label;
  rc = doscalls::LabelOfFolder(folder, &label);
  if (rc != NO_ERROR) return rc;
  // Date and time (4 bytes), the length byte, the label and its zero byte.
  size_t need = offsetof(FSINFO, vol.szVolLabel) + label.size() + 1;
  if (label.size() > 255 || cb < need) return ERROR_BUFFER_OVERFLOW;
  auto* out = static_cast<unsigned char*>(buffer);
  std::memset(out, 0, offsetof(FSINFO, vol.szVolLabel));
  out[offsetof(FSINFO, vol.cch)] = static_cast<unsigned char>(label.size());
  std::memcpy(out + offsetof(FSINFO, vol.szVolLabel), label.c_str(), label.size() + 1);
  return NO_ERROR;
}

APIRET DosQueryFSInfo(ULONG disknum, ULONG level, PVOID buffer, ULONG cb) {
  return base::Guarded([&] { return QueryFSInfo(disknum, level, buffer, cb); });
}
