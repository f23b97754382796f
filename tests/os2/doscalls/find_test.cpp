// File searches and the path search.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <atomic>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "doscalls/find.h"
#include "os2err.h"
#include "os2file.h"
#include "path_fixture.h"

namespace {

// Checks wildcard matching, directory searches by handle, and the lookup of a file along a list of
// folders. The matcher is called directly with a table, while the two fixtures each build a small
// tree of real files and link drive letters to it, so DOS-style paths lead there. Names runs a
// whole search from first entry to close and returns the names as a set; Search wraps one path
// lookup and watches the byte after the block. The expected sets, counts and block sizes all
// follow from the trees made in SetUp, so a file added there can change several tests.
TEST(MatchName, Wildcards) {
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.txt", "a.txt", true},       {"*.txt", "A.TXT", true},
      {"*.TXT", "a.txt", true},       {"*.txt", "a.txt.bak", false},
      {"*.txt", "a.b.txt", true},     {"*", "anything.at.all", true},
      {"*.*", "noext", true},         {"noext.", "noext", true},
      {"*.", "noext", true},          {"*.", "a.txt", false},
      {"?.txt", "a.txt", true},       {"?.txt", "ab.txt", false},
      {"?.txt", ".txt", false},       {"a?c", "abc", true},
      {"a*c", "ac", true},            {"a*c", "abxc", true},
      {"a*c", "abxd", false},         {"*a*a*", "banana", true},
      {"*x*", "banana", false},       {"[a].txt", "[a].txt", true},
      {"\xc4*", "\xe4x", false},      // only A to Z fold
      {"", "", true},                 {"", "a", false},
  };
  // The period gets no special treatment from a star in the middle of a name: "*.txt" must stretch
  // over "a.b" to accept "a.b.txt", yet refuse "a.txt.bak" because text is left over. A closing
  // period in the pattern is different: "*." takes "noext", which has no period at all, and
  // refuses "a.txt".
  for (const auto& c : cases)
    EXPECT_EQ(doscalls::MatchName(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// The tree holds one entry for each way a name can be let in or kept out: plain, upper case,
// hidden by its leading period, write-protected, a directory, a pipe, and a link to nothing.
class FindTest : public ScratchHome {
 protected:
  void SetUp() override {
    ScratchHome::SetUp();
    MakeFile("root/a.txt");
    MakeFile("root/B.TXT");
    MakeFile("root/.hidden.txt");
    MakeFile("root/ro.txt");
    ASSERT_EQ(chmod(At("root/ro.txt").c_str(), 0444), 0);
    MakeDir("root/dir.txt");
    MakeFile("root/noext");
    // The pipe matches "*.txt" by name, but is expected only under the full mask in AttributeMask
    // and is left out under FILE_NORMAL.
    ASSERT_EQ(mkfifo(At("root/pipe.txt").c_str(), 0644), 0);
    // The target "gone" is never made, so the link cannot be followed. It matches "*.txt" too, and
    // every expected set leaves it out.
    ASSERT_EQ(symlink("gone", At("root/dangling.txt").c_str()), 0);
    Link("d:", At("root"));
  }

  // Every name a search finds, one entry a call.
  std::set<std::string> Names(const std::string& wanted, ULONG attr, APIRET* first_rc = nullptr) {
    // A set, because a directory hands out its entries in no promised order.
    std::set<std::string> names;
    HDIR h = HDIR_CREATE;
    FILEFINDBUF3 buf;
    ULONG count = 1;
    APIRET rc = DosFindFirst(wanted.c_str(), &h, attr, &buf, sizeof buf, &count, FIL_STANDARD);
    if (first_rc) *first_rc = rc;
    // Kept apart because the loop overwrites rc. Only a first call that succeeded leaves a handle
    // to close.
    bool opened = rc == NO_ERROR;
    while (rc == NO_ERROR) {
      EXPECT_EQ(count, 1u);
      EXPECT_EQ(buf.cchName, std::strlen(buf.achName));
      names.insert(buf.achName);
      // The count goes in as the number wanted and comes back as the number delivered, so it is
      // set again before each call.
      count = 1;
      rc = DosFindNext(h, &buf, sizeof buf, &count);
    }
    if (opened) {
      // The loop stops on any error; this check tells a normal end from a search that broke off.
      EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
      EXPECT_EQ(DosFindClose(h), NO_ERROR);
    }
    return names;
  }

  // The figure includes the "." and ".." entries and the descriptor opendir itself holds. That
  // surplus is the same at each call, so two readings can be compared, but one alone is not the
  // number of open files.
  int OpenFds() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d)) ++n;
    closedir(d);
    return n;
  }
};

using NameSet = std::set<std::string>;

// A plain attribute flag widens the search, a MUST_HAVE flag narrows it. FILE_DIRECTORY adds
// dir.txt to the three ordinary files; with MUST_HAVE_DIRECTORY as well, the ordinary files drop
// out. A write-protected file needs no flag: ro.txt is found under FILE_NORMAL.
TEST_F(FindTest, AttributeMask) {
  const ULONG all = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;
  EXPECT_EQ(Names("D:\\*.txt", all), (NameSet{"a.txt", "B.TXT", ".hidden.txt", "ro.txt", "pipe.txt"}));
  EXPECT_EQ(Names("D:\\*.TXT", FILE_NORMAL), (NameSet{"a.txt", "B.TXT", "ro.txt"}));
  EXPECT_EQ(Names("D:\\*.txt", FILE_DIRECTORY), (NameSet{"a.txt", "B.TXT", "ro.txt", "dir.txt"}));
  EXPECT_EQ(Names("D:\\*.txt", FILE_HIDDEN | MUST_HAVE_HIDDEN), (NameSet{".hidden.txt"}));
  EXPECT_EQ(Names("D:\\*", MUST_HAVE_READONLY), (NameSet{"ro.txt"}));
  EXPECT_EQ(Names("D:\\*", FILE_DIRECTORY | MUST_HAVE_DIRECTORY), (NameSet{".", "..", "dir.txt"}));
  EXPECT_EQ(Names(At("root") + "/*.*", FILE_NORMAL), (NameSet{"a.txt", "B.TXT", "ro.txt", "noext"}));
  // With no backslash after the drive the name is still looked up in the linked folder, and the
  // closing period matches a name without one.
  EXPECT_EQ(Names("d:noext.", FILE_NORMAL), (NameSet{"noext"}));
}

// A pattern without wildcards still goes through the search and comes back in the spelling on
// disk. The codes separate the failures: a missing or filtered name ends as ERROR_NO_MORE_FILES, a
// missing folder as ERROR_PATH_NOT_FOUND, and a drive with no link as ERROR_INVALID_DRIVE.
TEST_F(FindTest, OneNameInAnyCase) {
  EXPECT_EQ(Names("D:\\A.TXT", FILE_NORMAL), (NameSet{"a.txt"}));
  EXPECT_EQ(Names("d:\\b.txt", FILE_NORMAL), (NameSet{"B.TXT"}));
  APIRET rc;
  EXPECT_EQ(Names("D:\\dir.txt", 0x27, &rc), NameSet{});
  EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
  EXPECT_EQ(Names("D:\\nothing.txt", 0x27, &rc), NameSet{});
  EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
  EXPECT_EQ(Names("D:\\dangling.txt", 0x27, &rc), NameSet{});
  EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
  EXPECT_EQ(Names("D:\\NODIR\\*.txt", 0x27, &rc), NameSet{});
  EXPECT_EQ(rc, ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Names("Q:\\*.txt", 0x27, &rc), NameSet{});
  EXPECT_EQ(rc, ERROR_INVALID_DRIVE);
  // From here a pattern with neither drive nor folder is searched in the current directory.
  Enter("root");
  EXPECT_EQ(Names("*.TXT", FILE_NORMAL), (NameSet{"a.txt", "B.TXT", "ro.txt"}));
}

TEST_F(FindTest, EntriesAndTheirAttributes) {
  HDIR h = HDIR_CREATE;
  FILEFINDBUF3 buf;
  // Every successful search in this test delivers one entry, so count comes back as 1 and can go
  // into the next call unchanged.
  ULONG count = 1;
  ASSERT_EQ(DosFindFirst("D:\\RO.TXT", &h, 0x27, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  // Compared as a whole, so an extra attribute bit fails the test as surely as a missing one.
  EXPECT_EQ(buf.attrFile, uint32_t(FILE_READONLY));
  EXPECT_EQ(buf.cbFile, 1u);
  // The year field counts from 1980, so 40 stands for 2020.
  EXPECT_GE(buf.fdateLastWrite.year, 40);  // written this century
  EXPECT_EQ(DosFindClose(h), NO_ERROR);
  h = HDIR_CREATE;
  ASSERT_EQ(DosFindFirst("D:\\.hidden.txt", &h, 0x27, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_EQ(buf.attrFile, uint32_t(FILE_HIDDEN));
  EXPECT_EQ(DosFindClose(h), NO_ERROR);
  // A size beyond 32 bits shows as all ones rather than wrapping to a small one.
  int fd = open(At("root/big.dat").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Sets the length without writing the data. 5 << 30 is 5368709120; cut to 32 bits it would read
  // 1073741824, a believable but wrong size.
  ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);
  close(fd);
  h = HDIR_CREATE;
  ASSERT_EQ(DosFindFirst("D:\\big.dat", &h, 0, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_EQ(buf.cbFile, 0xFFFFFFFFu);
  EXPECT_EQ(DosFindClose(h), NO_ERROR);
}

TEST_F(FindTest, SeveralEntriesInOneBlock) {
  HDIR h = HDIR_CREATE;
  // The block is read through FILEFINDBUF3 pointers, so its start must be aligned as the entries
  // are.
  alignas(4) unsigned char block[4096];
  ULONG count = 50;
  ASSERT_EQ(DosFindFirst("D:\\*", &h, FILE_NORMAL, block, sizeof block, &count, FIL_STANDARD),
            NO_ERROR);
  EXPECT_EQ(count, 4u);  // a.txt B.TXT ro.txt noext
  std::set<std::string> names;
  size_t at = 0;
  for (ULONG i = 0; i < count; ++i) {
    auto* e = reinterpret_cast<FILEFINDBUF3*>(block + at);
    names.insert(e->achName);
    EXPECT_EQ(at % 4, 0u);
    if (i + 1 < count) EXPECT_GT(e->oNextEntryOffset, 0u);
    else EXPECT_EQ(e->oNextEntryOffset, 0u);
    // The offset counts from the current entry, not from the start of the block, and is zero in
    // the last one. That is why the loop is bounded by count: following a zero offset would read
    // the same entry again.
    at += e->oNextEntryOffset;
  }
  EXPECT_EQ(names, (NameSet{"a.txt", "B.TXT", "ro.txt", "noext"}));
  count = 50;
  EXPECT_EQ(DosFindNext(h, block, sizeof block, &count), ERROR_NO_MORE_FILES);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(DosFindClose(h), NO_ERROR);

  // A block that holds two entries hands out two, and the rest on the next call.
  h = HDIR_CREATE;
  count = 50;
  // The names have five or six letters, and rounding up to a multiple of four brings both lengths
  // to the same entry size. A longer name among the four would upset the split into two and two.
  const ULONG two = 72;  // each of the four names takes 36 bytes
  ASSERT_EQ(DosFindFirst("D:\\*", &h, 0, block, two, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_EQ(count, 2u);
  count = 50;
  EXPECT_EQ(DosFindNext(h, block, two, &count), NO_ERROR);
  EXPECT_EQ(count, 2u);
  count = 50;
  // The second call delivered the last two entries and still answered NO_ERROR; the end is
  // reported only by a call that has nothing to deliver.
  EXPECT_EQ(DosFindNext(h, block, two, &count), ERROR_NO_MORE_FILES);
  EXPECT_EQ(DosFindClose(h), NO_ERROR);

  // Not even one entry fits: the entry is kept for a larger block.
  h = HDIR_CREATE;
  count = 1;
  // An entry takes 36 bytes, so 20 cannot hold one. The answer is an overflow, not a cut entry or
  // an early end of the search.
  ASSERT_EQ(DosFindFirst("D:\\*.txt", &h, 0, block, 20, &count, FIL_STANDARD), ERROR_BUFFER_OVERFLOW);
}

TEST_F(FindTest, Handles) {
  FILEFINDBUF3 buf;
  ULONG count = 1;
  HDIR a = HDIR_CREATE, b = HDIR_CREATE;
  ASSERT_EQ(DosFindFirst("D:\\*.txt", &a, 0, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  ASSERT_EQ(DosFindFirst("D:\\*.txt", &b, 0, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_NE(a, b);
  EXPECT_NE(a, HDIR_SYSTEM);
  EXPECT_EQ(DosFindClose(a), NO_ERROR);
  EXPECT_EQ(DosFindClose(a), ERROR_INVALID_HANDLE);
  // A handle given back is reused; a handle never made is refused.
  HDIR c = HDIR_CREATE;
  ASSERT_EQ(DosFindFirst("D:\\*.txt", &c, 0, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  // Depends on a having been closed above while b is still open: the freed number is the one
  // handed out again.
  EXPECT_EQ(c, a);
  HDIR never = 999;
  EXPECT_EQ(DosFindFirst("D:\\*.txt", &never, 0, &buf, sizeof buf, &count, FIL_STANDARD),
            ERROR_INVALID_HANDLE);
  // The shared handle restarts in place.
  HDIR sys = HDIR_SYSTEM;
  ASSERT_EQ(DosFindFirst("D:\\a.txt", &sys, 0, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  ASSERT_EQ(DosFindFirst("D:\\ro.txt", &sys, 0, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  EXPECT_EQ(sys, HDIR(HDIR_SYSTEM));
  EXPECT_STREQ(buf.achName, "ro.txt");
  // A search that finds nothing leaves no handle.
  HDIR none = HDIR_CREATE;
  EXPECT_EQ(DosFindFirst("D:\\*.none", &none, 0, &buf, sizeof buf, &count, FIL_STANDARD),
            ERROR_NO_MORE_FILES);
  EXPECT_EQ(none, HDIR_CREATE);
  EXPECT_EQ(count, 0u);
  // The search that found nothing set count to 0. Asking for one entry again leaves the level as
  // the only thing to refuse.
  count = 1;
  EXPECT_EQ(DosFindFirst("D:\\*", &none, 0, &buf, sizeof buf, &count, FIL_QUERYEASIZE),
            ERROR_INVALID_LEVEL);
  // The handle a is not listed: it was closed above, and c now carries its number.
  for (HDIR h : {b, c, HDIR(HDIR_SYSTEM)}) EXPECT_EQ(DosFindClose(h), NO_ERROR);

  // Closed searches give their descriptors back.
  int before = OpenFds();
  for (int i = 0; i < 200; ++i) {
    HDIR h = HDIR_CREATE;
    count = 1;
    ASSERT_EQ(DosFindFirst("D:\\*.txt", &h, 0, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
    ASSERT_EQ(DosFindClose(h), NO_ERROR);
  }
  EXPECT_EQ(OpenFds(), before);
}

// Eight threads run 200 searches each, every one with its own handle and buffer, so what they
// share is the library's handle bookkeeping and the counter bad. Each search must see exactly
// a.txt, B.TXT and ro.txt.
TEST_F(FindTest, ManyThreadsAtOnce) {
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        HDIR h = HDIR_CREATE;
        FILEFINDBUF3 buf;
        ULONG count = 1, found = 0;
        APIRET rc = DosFindFirst("D:\\*.txt", &h, 0, &buf, sizeof buf, &count, FIL_STANDARD);
        while (rc == NO_ERROR) {
          ++found;
          count = 1;
          rc = DosFindNext(h, &buf, sizeof buf, &count);
        }
        if (found != 3 || DosFindClose(h) != NO_ERROR) ++bad;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
  HDIR h = HDIR_CREATE;
  FILEFINDBUF3 buf;
  ULONG count = 1;
  ASSERT_EQ(DosFindFirst("D:\\a.txt", &h, 0, &buf, sizeof buf, &count, FIL_STANDARD), NO_ERROR);
  // Freed numbers are handed out again, so 2 comes back only if neither the threads nor an earlier
  // test in this process still holds it.
  EXPECT_EQ(h, 2u);  // every handle was given back
  EXPECT_EQ(DosFindClose(h), NO_ERROR);
}

// The file "both" lies in three folders, so the path returned shows which one was searched first;
// "tool" lies only in Two, so finding it proves the search went on past One.
class SearchPathTest : public ScratchHome {
 protected:
  void SetUp() override {
    ScratchHome::SetUp();
    MakeDir("root/One");
    MakeDir("root/Two");
    MakeDir("root/here");
    MakeFile("root/Two/tool");
    MakeFile("root/One/both");
    MakeFile("root/Two/both");
    MakeFile("root/here/both");
    MakeDir("root/Two/adir");
    Link("d:", At("root"));
    // The drive is linked but its folder is never made, which gives ERROR_NOT_READY, unlike a
    // letter with no link at all.
    Link("n:", At("root/missing"));
  }
  APIRET Search(ULONG flags, const std::string& list, const char* name, std::string* found,
                ULONG cb = 512) {
    // One byte longer than the size passed on, so the last '#' survives unless the call writes
    // beyond cb.
    std::vector<char> buf(cb + 1, '#');
    APIRET rc = DosSearchPath(flags, list.c_str(), name, buf.data(), cb);
    *found = rc == NO_ERROR ? buf.data() : "";
    EXPECT_EQ(buf[cb], '#') << "wrote past the block";
    return rc;
  }
};

TEST_F(SearchPathTest, OrderAndNames) {
  Enter("root/here");
  std::string found;
  const ULONG cur = SEARCH_CUR_DIRECTORY | SEARCH_IGNORENETERRS;
  EXPECT_EQ(Search(cur, "D:\\ONE;D:\\TWO", "both", &found), NO_ERROR);
  EXPECT_EQ(found, top_ + "/root/here/both");
  // Without SEARCH_CUR_DIRECTORY the copy in "here" is ignored, although it is the current
  // directory, and the first folder of the list wins.
  EXPECT_EQ(Search(SEARCH_IGNORENETERRS, "D:\\ONE;D:\\TWO", "both", &found), NO_ERROR);
  EXPECT_EQ(found, top_ + "/root/One/both");
  EXPECT_EQ(Search(cur, "D:\\ONE;D:\\TWO", "TOOL", &found), NO_ERROR);
  EXPECT_EQ(found, top_ + "/root/Two/tool");
  // An upper-cased Linux list finds its folders, as does one separated by colons.
  std::string upper = top_ + "/ROOT/ONE;" + top_ + "/ROOT/TWO";
  EXPECT_EQ(Search(cur, upper, "tool", &found), NO_ERROR);
  EXPECT_EQ(found, top_ + "/root/Two/tool");
  EXPECT_EQ(Search(cur, top_ + "/root/One:" + top_ + "/root/Two", "tool", &found), NO_ERROR);
  EXPECT_EQ(found, top_ + "/root/Two/tool");
  // Neither the empty element nor the unlinked drive Q stops the search before it reaches TWO.
  EXPECT_EQ(Search(cur, "D:\\ONE;;Q:\\X;D:\\TWO", "tool", &found), NO_ERROR);
  EXPECT_EQ(found, top_ + "/root/Two/tool");
  // Directories are not files; nothing found is its own answer.
  EXPECT_EQ(Search(cur, "D:\\TWO", "adir", &found), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Search(cur, "D:\\ONE;D:\\TWO", "nowhere", &found), ERROR_FILE_NOT_FOUND);
  // A drive that leads nowhere is passed over only when asked to.
  EXPECT_EQ(Search(cur, "N:\\;D:\\TWO", "tool", &found), NO_ERROR);
  EXPECT_EQ(Search(SEARCH_CUR_DIRECTORY, "N:\\;D:\\TWO", "tool", &found), ERROR_NOT_READY);
  // The list from the environment.
  setenv("TV_FIND_TEST_PATH", (top_ + "/root/One:" + top_ + "/root/Two").c_str(), 1);
  // With this flag the second argument is the name of a variable that holds the list, not the list
  // itself.
  EXPECT_EQ(Search(SEARCH_ENVIRONMENT, "TV_FIND_TEST_PATH", "tool", &found), NO_ERROR);
  EXPECT_EQ(found, top_ + "/root/Two/tool");
  unsetenv("TV_FIND_TEST_PATH");
  // The name found must fit, zero byte and all.
  std::string full = top_ + "/root/Two/tool";
  // A block of full.size() bytes has room for the letters but not for the zero; one byte more is
  // exactly enough.
  EXPECT_EQ(Search(cur, "D:\\TWO", "tool", &found, ULONG(full.size())), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(Search(cur, "D:\\TWO", "tool", &found, ULONG(full.size() + 1)), NO_ERROR);
  EXPECT_EQ(Search(0x10, "D:\\TWO", "tool", &found), ERROR_INVALID_PARAMETER);
}

}  // namespace
