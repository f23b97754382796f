// What serves a drive, its label, system values and the number of file handles.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "doscalls/fs.h"
#include "doscalls/handles.h"
#include "os2err.h"
#include "os2file.h"
#include "path_fixture.h"
#include "tv/files.h"

namespace {

// Checks what the drive services answer: mount lines taken apart, labels read from images, the
// replies about a drive, system values, the hard-error switch and the limit on file handles. The
// drive tests make real links in a scratch HOME, so P: leads to /proc, D: to a folder and N:
// nowhere, and the replies come from the host's own state. The handle tests put static functions
// in place of the limit calls instead, so the limits of the test process stay as they are.
TEST(MountTable, Lines) {
  struct {
    const char* line;
    bool ok;
    const char *point, *type, *source;
    unsigned major, minor;
  } cases[] = {
      {"32 2 254:0 / / rw,relatime - ext4 /dev/vda rw", true, "/", "ext4", "/dev/vda", 254, 0},
      {"36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 shared:2 - ext3 /dev/root rw,errors=continue",
       true, "/mnt/parent", "ext3", "/dev/root", 98, 0},
      {"40 1 0:42 / /media/my\\040disk rw - fuse.sshfs user@host:/srv rw", true, "/media/my disk",
       "fuse.sshfs", "user@host:/srv", 0, 42},
      {"40 1 0:42 / /x rw shared:1", false, "", "", "", 0, 0},
      {"", false, "", "", "", 0, 0},
  };
  // The number of optional fields before the lone "-" varies: none in the first line, two
  // ("master:1 shared:2") in the second. Type and source therefore have to be found from the "-",
  // not by position. The octal escape \040 comes back as a space, and a line with no "-" is
  // refused.
  for (const auto& c : cases) {
    doscalls::Mount m;
    unsigned major = 0, minor = 0;
    EXPECT_EQ(doscalls::ParseMountLine(c.line, &m, &major, &minor), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(m.point, c.point);
    EXPECT_EQ(m.type, c.type);
    EXPECT_EQ(m.source, c.source);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
  }
  EXPECT_TRUE(doscalls::IsRemoteType("nfs4"));
  EXPECT_TRUE(doscalls::IsRemoteType("cifs"));
  EXPECT_FALSE(doscalls::IsRemoteType("ext4"));
}

// A file holding just enough of an ext2 superblock for libblkid to know it.
void WriteExt2Image(const std::string& path, const char* label) {
  // 64 KiB matches the block count of 64 written below, since a zero block-size field means blocks
  // of 1024 bytes in ext2.
  std::vector<unsigned char> img(64 * 1024, 0);
  // The bytes go in as the host orders them, which agrees with ext2's little-endian fields on a
  // little-endian machine.
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&img[at], &v, 4); };
  // The superblock starts 1024 bytes into the volume, so the magic number lands at byte 1080 and
  // the label at byte 1144.
  const size_t sb = 1024;
  put32(sb + 0, 16);  // inodes
  put32(sb + 4, 64);  // blocks
  uint16_t magic = 0xEF53;
  std::memcpy(&img[sb + 56], &magic, 2);
  put32(sb + 76, 1);  // revision
  // No terminator is copied; the zeros already there end the label. The field holds 16 bytes, so a
  // longer label would run into the next one.
  std::memcpy(&img[sb + 120], label, std::strlen(label));
  // The stream is a temporary, closed at the end of this statement, so the image is complete on
  // disk before a test reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(img.data()), img.size());
}

class DriveTest : public ScratchHome {
 protected:
  void SetUp() override {
    // The base must run first: Link writes below the scratch folder that it creates.
    ScratchHome::SetUp();
    // /proc has no device behind it and reports the same type name on Linux machines, so the
    // replies for P: can be compared exactly.
    Link("p:", "/proc");
    Link("d:", At("root"));
    // Nothing creates this target, so the drive is configured but not ready, unlike a letter with
    // no link.
    Link("n:", At("root/missing"));
  }
};

TEST_F(DriveTest, LabelsFromTheDevice) {
  std::string label = "unchanged";
  WriteExt2Image(At("root/ext2.img"), "TVLABEL");
  EXPECT_EQ(doscalls::ReadLabel(At("root/ext2.img"), &label), NO_ERROR);
  EXPECT_EQ(label, "TVLABEL");
  // The string still holds "TVLABEL" from the call before, so the empty result also shows that an
  // unlabelled volume overwrites the caller's value.
  WriteExt2Image(At("root/bare.img"), "");
  EXPECT_EQ(doscalls::ReadLabel(At("root/bare.img"), &label), NO_ERROR);
  EXPECT_EQ(label, "");
  // Content that is no known file system counts as having no label, not as an error; only the
  // missing file below is "not ready".
  MakeFile("root/plain.img", std::string(8192, 'z'));
  EXPECT_EQ(doscalls::ReadLabel(At("root/plain.img"), &label), NO_ERROR);
  EXPECT_EQ(label, "");
  EXPECT_EQ(doscalls::ReadLabel(At("root/none.img"), &label), ERROR_NOT_READY);
  // A file system without a device has no label to read.
  EXPECT_EQ(doscalls::LabelOfFolder("/proc", &label), NO_ERROR);
  EXPECT_EQ(label, "");
}

TEST_F(DriveTest, WhatServesADrive) {
  std::vector<unsigned char> block(4096);
  auto* info = reinterpret_cast<FSQBUFFER2*>(block.data());
  ULONG cb = ULONG(block.size());
  ASSERT_EQ(DosQueryFSAttach("p:", 0, FSAIL_QUERYNAME, info, &cb), NO_ERROR);
  const char* base = reinterpret_cast<const char*>(block.data());
  EXPECT_EQ(info->iType, FSAT_LOCALDRV);
  // The names follow a header of 8 bytes. cbName leaves out the terminator: "P:" gives 2, so the
  // next name starts at 8 + 2 + 1 = 11, which is cbName + 9.
  EXPECT_STREQ(base + 8, "P:");
  EXPECT_STREQ(base + info->cbName + 9, "proc");
  EXPECT_EQ(info->cbFSDName, 4);
  // The size counts the header, "P:" and "proc" with their terminators (3 and 5), then the attach
  // data and one byte more.
  EXPECT_EQ(cb, 8u + 3 + 5 + info->cbFSAData + 1);
  // Too small a block: refused, with the size it needs.
  ULONG small = 12;
  EXPECT_EQ(DosQueryFSAttach("P:", 0, FSAIL_QUERYNAME, info, &small), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(small, cb);
  const struct {
    const char* device;
    ULONG level;
    APIRET rc;
  } refusals[] = {
      {"Q:", FSAIL_QUERYNAME, ERROR_INVALID_DRIVE},  {"N:", FSAIL_QUERYNAME, ERROR_NOT_READY},
      {"C:\\:", FSAIL_QUERYNAME, ERROR_INVALID_DRIVE}, {":", FSAIL_QUERYNAME, ERROR_INVALID_DRIVE},
      {"P", FSAIL_QUERYNAME, ERROR_INVALID_DRIVE},    {"P:", FSAIL_DRVNUMBER, ERROR_INVALID_LEVEL},
  };
  // A letter without a link and a malformed name both give ERROR_INVALID_DRIVE; a link whose
  // target is missing gives ERROR_NOT_READY. The last row has a good drive, so only its level can
  // be refused.
  for (const auto& r : refusals) {
    // The size is both input and output, so it is set afresh for each row; a value left by an
    // earlier call could turn the expected refusal into an overflow.
    cb = ULONG(block.size());
    EXPECT_EQ(DosQueryFSAttach(r.device, 0, r.level, info, &cb), r.rc) << r.device;
  }
}

TEST_F(DriveTest, DriveInformation) {
  unsigned char block[72];
  // The fill is not zero, so a label length of 0 afterwards must have been written by the call.
  std::memset(block, 0xAA, sizeof block);
  // Drives are numbered from A = 1, so 'P' - 64 is 16. Number 0 means the current drive, and 27,
  // tried below, is one past Z.
  ASSERT_EQ(DosQueryFSInfo('P' - 64, FSIL_VOLSER, block, sizeof block), NO_ERROR);
  EXPECT_EQ(reinterpret_cast<FSINFO*>(block)->vol.cch, 0);
  FSALLOCATE alloc;
  ASSERT_EQ(DosQueryFSInfo('D' - 64, FSIL_ALLOC, &alloc, sizeof alloc), NO_ERROR);
  EXPECT_EQ(alloc.cbSector, 512);
  EXPECT_GT(alloc.cUnit, 0u);
  EXPECT_LE(alloc.cUnitAvail, alloc.cUnit);
  Enter("root");
  EXPECT_EQ(DosQueryFSInfo(0, FSIL_ALLOC, &alloc, sizeof alloc), NO_ERROR);  // D:, the current
  EXPECT_EQ(DosQueryFSInfo('Q' - 64, FSIL_VOLSER, block, sizeof block), ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosQueryFSInfo('N' - 64, FSIL_VOLSER, block, sizeof block), ERROR_NOT_READY);
  EXPECT_EQ(DosQueryFSInfo(27, FSIL_VOLSER, block, sizeof block), ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosQueryFSInfo('P' - 64, 3, block, sizeof block), ERROR_INVALID_LEVEL);
  EXPECT_EQ(DosQueryFSInfo('P' - 64, FSIL_VOLSER, block, 5), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(DosQueryFSInfo('P' - 64, FSIL_ALLOC, block, 10), ERROR_BUFFER_OVERFLOW);
}

TEST(SysInfo, Values) {
  uint32_t v[4] = {7, 7, 7, 7};
  ASSERT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, v, 4), NO_ERROR);
  EXPECT_GE(v[0], 1u);
  EXPECT_LE(v[0], 26u);
  ASSERT_EQ(DosQuerySysInfo(QSV_MAX_PATH_LENGTH, QSV_MAX_PATH_LENGTH, v, 4), NO_ERROR);
  EXPECT_EQ(v[0], uint32_t(PATH_MAX));
  // Each value takes 4 bytes, so this range of three needs 12. The same range further down, given
  // as 14 to 16 with 11 bytes, is one byte short and overflows.
  ASSERT_EQ(DosQuerySysInfo(QSV_MS_COUNT, QSV_TIME_HIGH, v, 12), NO_ERROR);
  EXPECT_GT(v[1], 1700000000u);  // seconds since 1970, low half
  // The high half stays 0 until the seconds pass 2^32, in the year 2106.
  EXPECT_EQ(v[2], 0u);
  v[0] = 7;
  EXPECT_EQ(DosQuerySysInfo(2, 2, v, 4), ERROR_INVALID_PARAMETER);  // no such value here
  // The range takes in value 2, just shown to be absent, and one absent value refuses the whole
  // range.
  EXPECT_EQ(DosQuerySysInfo(1, 5, v, 20), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(v[0], 7u);  // a refused range writes nothing
  // A range that ends before it starts is refused, as are numbers below the first value and above
  // QSV_MAX.
  EXPECT_EQ(DosQuerySysInfo(5, 1, v, 16), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(0, 0, v, 16), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(QSV_MAX + 1, QSV_MAX + 1, v, 16), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQuerySysInfo(14, 16, v, 11), ERROR_BUFFER_OVERFLOW);
}

TEST(HardErrors, Switch) {
  EXPECT_EQ(DosError(FERR_DISABLEHARDERR), NO_ERROR);
  EXPECT_EQ(DosErrorState(), ULONG(FERR_DISABLEHARDERR));
  EXPECT_EQ(DosError(FERR_ENABLEHARDERR), NO_ERROR);
  EXPECT_EQ(DosErrorState(), ULONG(FERR_ENABLEHARDERR));
  EXPECT_EQ(DosError(0x10), ERROR_INVALID_PARAMETER);
}

// The limit calls, replaced by a model whose refusals a test chooses.
struct FakeLimits {
  // Static functions have no object to keep state in, so the model's state is static too, and
  // SetUp must set it again for each test.
  static rlimit limit;
  static int set_errno;
  static int highest;
  static int Get(rlimit* l) { *l = limit; return 0; }
  static int Set(const rlimit* l) {
    // A refusal returns before the limit is stored, so a test can check that the old limit
    // survived.
    if (set_errno) { errno = set_errno; return -1; }
    limit = *l;
    return 0;
  }
  static int High() { return highest; }
  static unsigned long Max() { return 1000; }
};
rlimit FakeLimits::limit;
int FakeLimits::set_errno;
int FakeLimits::highest;

class HandlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table is shared by the whole program; without this copy and its return in TearDown,
    // later tests would run against the model.
    saved_ = doscalls::Limits();
    doscalls::Limits() = {FakeLimits::Get, FakeLimits::Set, FakeLimits::High, FakeLimits::Max};
    // Soft limit 20, hard limit 100. With 9 as the highest open descriptor and 1000 as the
    // ceiling, totals from 10 to 1000 are acceptable.
    FakeLimits::limit = {20, 100};
    FakeLimits::set_errno = 0;
    FakeLimits::highest = 9;
  }
  void TearDown() override { doscalls::Limits() = saved_; }
  doscalls::LimitCalls saved_;
};

TEST_F(HandlesTest, SetAndAdd) {
  EXPECT_EQ(DosSetMaxFH(50), NO_ERROR);
  EXPECT_EQ(FakeLimits::limit.rlim_cur, 50u);
  EXPECT_EQ(DosSetMaxFH(200), NO_ERROR);  // the hard limit rises with it
  EXPECT_EQ(FakeLimits::limit.rlim_max, 200u);
  EXPECT_EQ(DosSetMaxFH(10), NO_ERROR);   // just above the highest open descriptor
  // Descriptors 0 to 9 need ten handles, so a total of 9 would leave descriptor 9 outside the
  // limit.
  EXPECT_EQ(DosSetMaxFH(9), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosSetMaxFH(0), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosSetMaxFH(1001), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosSetMaxFH(4294967295u), ERROR_INVALID_PARAMETER);
  // 500 is within the ceiling, so the refusal comes from the limit call itself; EPERM is reported
  // as a lack of memory and the limit stays 10.
  FakeLimits::set_errno = EPERM;
  EXPECT_EQ(DosSetMaxFH(500), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(FakeLimits::limit.rlim_cur, 10u);

  FakeLimits::set_errno = 0;
  LONG change = 10;
  ULONG total = 0;
  EXPECT_EQ(DosSetRelMaxFH(&change, &total), NO_ERROR);
  EXPECT_EQ(total, 20u);
  // A change of 0 alters nothing and serves to ask for the total: 10 + 10 = 20 from the call
  // before.
  change = 0;
  EXPECT_EQ(DosSetRelMaxFH(&change, &total), NO_ERROR);
  EXPECT_EQ(total, 20u);
  change = -15;  // would strand descriptors: refused, and the total in force reported
  total = 0;
  EXPECT_EQ(DosSetRelMaxFH(&change, &total), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(total, 20u);
  // 20 - 1000 is below zero; it has to be refused as negative, not wrapped into a huge unsigned
  // total.
  change = -1000;
  EXPECT_EQ(DosSetRelMaxFH(&change, &total), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(total, 20u);
  FakeLimits::set_errno = EPERM;
  change = 5;
  EXPECT_EQ(DosSetRelMaxFH(&change, &total), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(total, 20u);
}

}  // namespace
