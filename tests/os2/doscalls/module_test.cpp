// Resource modules: finding them by name or path, their resources, damaged ones, procedure
// lookups, and handles that outlive their module's last free.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "os2err.h"
#include "os2res.h"
#include "os2sem.h"

namespace {

// Loads small test modules and checks their resources, their procedures, the codes for failed
// loads and the life of their handles. The fixture points TOLVANES_MODULE_PATH at the built
// modules before each test and clears it afterwards; tests about the search itself replace it on
// the way. Loads of one module are counted for the whole process, so each test has to free as
// often as it loads, or a later one starts with the module still in place. ReadFixture supplies
// the files that resources are compared with, and Scratch a folder for files made on the spot.
const std::string kModules = TV_TEST_MODULES;

// Read as binary so the bytes can be compared one for one. A file that cannot be opened gives an
// empty string, not an error, and shows up as a size mismatch in the caller.
std::string ReadFixture(const char* name) {
  std::ifstream in(std::string(TV_SOURCE_DIR) + "/tests/modules/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch folder of its own for files the test makes.
std::string Scratch() {
  // The process id keeps test programs running side by side out of each other's files.
  std::string dir = std::string(TV_BINARY_DIR) + "/test-work/module_test." + std::to_string(getpid());
  // The results of mkdir are not looked at: when the folder is already there the call fails and
  // the existing one is used. Both tests that call Scratch in one process therefore share a
  // folder.
  mkdir((std::string(TV_BINARY_DIR) + "/test-work").c_str(), 0700);
  mkdir(dir.c_str(), 0700);
  return dir;
}

class Modules : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TOLVANES_MODULE_PATH", kModules.c_str(), 1); }
  void TearDown() override { unsetenv("TOLVANES_MODULE_PATH"); }
};

TEST_F(Modules, FoundByNameAnyCaseOrPathAsOneModule) {
  HMODULE first = 0;
  // Filled beforehand so the check below can tell that a successful load empties the buffer.
  char failed[64] = "untouched";
  ASSERT_EQ(NO_ERROR, DosLoadModule(failed, sizeof failed, "tvtest_res", &first));
  EXPECT_NE(0u, first);
  EXPECT_STREQ("", failed);
  // These four spellings and the load above make the five loads that the loop below frees. A name
  // added here needs one more turn there.
  const std::string names[] = {"TVTEST_RES", "TvTest_Res.DLL", "tvtest_res.so",
                               kModules + "/tvtest_res.so"};
  for (const std::string& name : names) {
    HMODULE h = 0;
    EXPECT_EQ(NO_ERROR, DosLoadModule(nullptr, 0, name.c_str(), &h)) << name;
    EXPECT_EQ(first, h) << name;
  }
  HMODULE found = 0;
  // Asking for the handle does not count as a load: five frees are still enough to end the module.
  EXPECT_EQ(NO_ERROR, DosQueryModuleHandle("TVTEST_RES", &found));
  EXPECT_EQ(first, found);
  // Five loads: the handle works until the fifth free, and not after.
  for (int i = 0; i < 5; ++i) {
    PVOID p = nullptr;
    // Asked before each free, so on the last turn a single load is all that keeps the handle
    // alive.
    EXPECT_EQ(NO_ERROR, DosGetResource(first, RT_BITMAP, 1, &p)) << i;
    EXPECT_EQ(NO_ERROR, DosFreeModule(first)) << i;
  }
  PVOID p = nullptr;
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosGetResource(first, RT_BITMAP, 1, &p));
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosFreeModule(first));
  EXPECT_EQ(ERROR_MOD_NOT_FOUND, DosQueryModuleHandle("tvtest_res", &found));
  // The variable still held the old handle, so zero shows that a failed query clears it.
  EXPECT_EQ(0u, found);
  // Loaded again, the module gets a new handle: the old one stays dead.
  HMODULE again = 0;
  ASSERT_EQ(NO_ERROR, DosLoadModule(nullptr, 0, "tvtest_res", &again));
  EXPECT_NE(first, again);
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosGetResource(first, RT_BITMAP, 1, &p));
  EXPECT_EQ(NO_ERROR, DosGetResource(again, RT_BITMAP, 1, &p));
  EXPECT_EQ(NO_ERROR, DosFreeModule(again));
}

TEST_F(Modules, ResourcesAreTheFilesBuiltIn) {
  HMODULE h = 0;
  ASSERT_EQ(NO_ERROR, DosLoadModule(nullptr, 0, "tvtest_res", &h));
  struct Case {
    ULONG type, id;
    const char* file;  // null: not in the module
  } cases[] = {
      {RT_POINTER, 1, "dot.ico"},     {RT_POINTER, 2, "red.png"}, {RT_BITMAP, 1, "tiles.bmp"},
      {RT_BITMAP, 2, "red.png"},      {7, 9, "dialogs.dlg"},      {RT_POINTER, 3, nullptr},
      {RT_BITMAP, 200, nullptr},      {RT_DIALOG, 1, nullptr},
  };
  for (const Case& c : cases) {
    PVOID p = nullptr;
    ULONG size = 0;
    APIRET rc = DosGetResource(h, c.type, c.id, &p);
    // The address and the size come from separate calls, and both have to agree on whether the
    // resource exists.
    APIRET rc_size = DosQueryResourceSize(h, c.type, c.id, &size);
    if (!c.file) {
      EXPECT_EQ(ERROR_INVALID_PARAMETER, rc) << c.type << ":" << c.id;
      EXPECT_EQ(ERROR_INVALID_PARAMETER, rc_size);
      EXPECT_EQ(nullptr, p);
      continue;
    }
    std::string want = ReadFixture(c.file);
    ASSERT_EQ(NO_ERROR, rc) << c.file;
    ASSERT_EQ(NO_ERROR, rc_size);
    // Checked with ASSERT before the bytes: memcmp below reads size bytes from both sides and
    // would run past want if the module reported more.
    ASSERT_EQ(want.size(), size) << c.file;
    EXPECT_EQ(0, std::memcmp(want.data(), p, size)) << c.file;
  }
  // Each template of the dialog file is there under its own id, as the file's text.
  std::string dialogs = ReadFixture("dialogs.dlg");
  for (ULONG id : {200u, 300u}) {
    PVOID p = nullptr;
    ULONG size = 0;
    ASSERT_EQ(NO_ERROR, DosGetResource(h, RT_DIALOG, id, &p)) << id;
    ASSERT_EQ(NO_ERROR, DosQueryResourceSize(h, RT_DIALOG, id, &size));
    // Passing c_str() ends the comparison at the first zero byte, so a size that counts a closing
    // zero still matches. Both ids must give the text of the whole file, not just their own
    // template.
    EXPECT_EQ(dialogs, std::string(static_cast<const char*>(p), size).c_str());
  }
  DosFreeModule(h);
}

// The code depends on how the module was named. A bare name found nowhere gives
// ERROR_MOD_NOT_FOUND, a path that leads to no file gives ERROR_FILE_NOT_FOUND, and a file that
// exists but is no usable module gives ERROR_BAD_FORMAT.
TEST_F(Modules, MissingNamesAndFilesAnswerTheirCodes) {
  std::string dir = Scratch();
  { std::ofstream(dir + "/notelf.so") << "this is no shared object\n"; }
  // Held in named strings because the table below stores only their c_str() pointers, which must
  // stay valid until the loop is done.
  std::string notelf = dir + "/notelf.so";
  std::string missing_path = dir + "/absent.so";
  std::string folder = dir;  // a folder is no module file
  struct Case {
    const char* name;
    APIRET rc;
  } cases[] = {
      {"absent_module", ERROR_MOD_NOT_FOUND},
      {missing_path.c_str(), ERROR_FILE_NOT_FOUND},
      {folder.c_str(), ERROR_FILE_NOT_FOUND},
      {notelf.c_str(), ERROR_BAD_FORMAT},
      {"tvtest_damaged1", ERROR_BAD_FORMAT},  // wrong magic
      {"tvtest_damaged2", ERROR_BAD_FORMAT},  // wrong version
      {"tvtest_damaged3", ERROR_BAD_FORMAT},  // entries past the end
      {".so", ERROR_MOD_NOT_FOUND},
      {"", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    char failed[4096];
    // The filler leaves no zero byte in the buffer, so the string comparison passes only if the
    // call ends the name itself.
    std::memset(failed, 'x', sizeof failed);
    // Any value but zero will do: it shows that a failed load clears the handle.
    HMODULE h = 77;
    EXPECT_EQ(c.rc, DosLoadModule(failed, sizeof failed, c.name, &h)) << c.name;
    EXPECT_EQ(0u, h) << c.name;
    EXPECT_STREQ(c.name, failed);
  }
  // The failing name is cut to the buffer given, and always ended.
  char small[6];
  HMODULE h = 0;
  EXPECT_EQ(ERROR_MOD_NOT_FOUND, DosLoadModule(small, sizeof small, "absent_module", &h));
  // Six bytes hold five letters and the zero, so "absent_module" becomes "absen".
  EXPECT_STREQ("absen", small);
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosLoadModule(nullptr, 0, "tvtest_res", nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosLoadModule(nullptr, 0, nullptr, &h));
  // Without a search list naming it, the module is not found from the current directory.
  unsetenv("TOLVANES_MODULE_PATH");
  const char* ld = std::getenv("LD_LIBRARY_PATH");
  // Copied, because the pointer from getenv need not stay valid once the variable is unset.
  std::string saved_ld = ld ? ld : "";
  unsetenv("LD_LIBRARY_PATH");
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  // The module now lies in the current directory while both search variables are unset, so a load
  // that looked there would succeed.
  ASSERT_EQ(0, chdir(kModules.c_str()));
  EXPECT_EQ(ERROR_MOD_NOT_FOUND, DosLoadModule(nullptr, 0, "tvtest_res", &h));
  // LD_LIBRARY_PATH is searched as well, and the two empty elements in front of the folder do not
  // stop the load.
  setenv("LD_LIBRARY_PATH", (std::string("::") + kModules).c_str(), 1);
  EXPECT_EQ(NO_ERROR, DosLoadModule(nullptr, 0, "tvtest_res", &h));
  EXPECT_EQ(NO_ERROR, DosFreeModule(h));
  // The directory and the environment belong to the whole process, so both are put back for the
  // tests that follow.
  ASSERT_EQ(0, chdir(cwd));
  if (ld) setenv("LD_LIBRARY_PATH", saved_ld.c_str(), 1); else unsetenv("LD_LIBRARY_PATH");
}

// A module's code runs when it loads: it is taken only from where nobody else can put one.
TEST_F(Modules, OnlyFromWhereNobodyElseCanWrite) {
  std::string dir = Scratch();
  std::ifstream in(kModules + "/tvtest_res.so", std::ios::binary);
  // The extra parentheses around the first iterator make this a variable; without them the line
  // would declare a function.
  std::string module((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(module.empty());
  struct Folder {
    const char* name;
    mode_t folder, file;
  } folders[] = {{"safe", 0755, 0644}, {"open", 0777, 0644}, {"sticky", 01777, 0644},
                 {"writable", 0755, 0666}, {"linked", 0755, 0644}};
  for (const Folder& f : folders) {
    std::string d = dir + "/" + f.name;
    mkdir(d.c_str(), 0700);
    if (std::string(f.name) == "linked") {
      // A link in a safe folder to a module in a folder others may write.
      ASSERT_EQ(0, symlink((dir + "/open/tvtest_copy.so").c_str(), (d + "/tvtest_copy.so").c_str()));
    } else {
      std::ofstream(d + "/tvtest_copy.so", std::ios::binary) << module;
      ASSERT_EQ(0, chmod((d + "/tvtest_copy.so").c_str(), f.file));
    }
    // mkdir would have its mode cut by the umask, so the exact bits are set with chmod. It comes
    // last, after the file has been put in place.
    ASSERT_EQ(0, chmod(d.c_str(), f.folder));
  }
  struct Case {
    std::string path, name;
    // A refused folder does not end the search, but it is remembered: "open" alone gives
    // ERROR_ACCESS_DENIED, not ERROR_MOD_NOT_FOUND, while "open" followed by "safe" gives
    // NO_ERROR.
    APIRET rc;
  } cases[] = {
      {dir + "/safe", "tvtest_copy", NO_ERROR},
      {dir + "/open", "tvtest_copy", ERROR_ACCESS_DENIED},
      {dir + "/sticky", "tvtest_copy", ERROR_ACCESS_DENIED},
      {dir + "/writable", "tvtest_copy", ERROR_ACCESS_DENIED},
      {dir + "/linked", "tvtest_copy", ERROR_ACCESS_DENIED},
      {dir + "/open:" + dir + "/safe", "tvtest_copy", NO_ERROR},  // passed over
      {"safe", "tvtest_copy", ERROR_ACCESS_DENIED},              // relative: never searched
      {"", dir + "/open/tvtest_copy.so", ERROR_ACCESS_DENIED},
      {"", dir + "/writable/tvtest_copy.so", ERROR_ACCESS_DENIED},
      {"", dir + "/safe/tvtest_copy", NO_ERROR},  // .so added to a path
  };
  const char* ld = std::getenv("LD_LIBRARY_PATH");
  std::string saved_ld = ld ? ld : "";
  // Leaves the path of each case as the only search list that can play a part.
  unsetenv("LD_LIBRARY_PATH");
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  // From here the relative entry "safe" names a folder that really exists, so its refusal comes
  // from being relative and not from being absent.
  ASSERT_EQ(0, chdir(dir.c_str()));
  for (const Case& c : cases) {
    setenv("TOLVANES_MODULE_PATH", c.path.c_str(), 1);
    HMODULE h = 0;
    EXPECT_EQ(c.rc, DosLoadModule(nullptr, 0, c.name.c_str(), &h)) << c.path << " " << c.name;
    // Freed at once, so no case begins with the module of an earlier one still loaded.
    if (h) DosFreeModule(h);
  }
  ASSERT_EQ(0, chdir(cwd));
  if (ld) setenv("LD_LIBRARY_PATH", saved_ld.c_str(), 1);
}

// Unlike the three modules refused at load, this one loads: the damage is confined to one entry.
// Bitmap 2 is refused by both calls and leaves the pointer null, while bitmap 1 beside it can
// still be read.
TEST_F(Modules, ADamagedEntryIsNeverFollowed) {
  HMODULE h = 0;
  ASSERT_EQ(NO_ERROR, DosLoadModule(nullptr, 0, "tvtest_damaged4", &h));
  PVOID p = nullptr;
  ULONG size = 0;
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosGetResource(h, RT_BITMAP, 2, &p));
  EXPECT_EQ(nullptr, p);
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosQueryResourceSize(h, RT_BITMAP, 2, &size));
  ASSERT_EQ(NO_ERROR, DosGetResource(h, RT_BITMAP, 1, &p));
  EXPECT_EQ(0, std::memcmp(p, "ok", 2));
  EXPECT_EQ(NO_ERROR, DosFreeModule(h));
}

TEST_F(Modules, ProceduresByName) {
  HMODULE h = 0;
  ASSERT_EQ(NO_ERROR, DosLoadModule(nullptr, 0, "tvtest_damaged4", &h));
  PFN fn = nullptr;
  // Ordinal 0 asks for a lookup by name. The table below shows that another ordinal is refused
  // even when the name is a good one.
  ASSERT_EQ(NO_ERROR, DosQueryProcAddr(h, 0, "TvTestAnswer", &fn));
  EXPECT_EQ(42u, fn());
  struct Case {
    HMODULE module;
    ULONG ordinal;
    const char* name;
    APIRET rc;
  } cases[] = {
      {h, 0, "NoSuchProc", ERROR_PROC_NOT_FOUND},
      {h, 1, "TvTestAnswer", ERROR_INVALID_PARAMETER},
      {h, 0, nullptr, ERROR_INVALID_PARAMETER},
      {h + 1, 0, "TvTestAnswer", ERROR_INVALID_HANDLE},
      {0, 0, "NoSuchProcInTheProgram", ERROR_PROC_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Set to something other than null so that the check after the call proves each failure clears
    // it.
    fn = reinterpret_cast<PFN>(1);
    EXPECT_EQ(c.rc, DosQueryProcAddr(c.module, c.ordinal, c.name, &fn)) << (c.name ? c.name : "null");
    EXPECT_EQ(nullptr, fn);
  }
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosQueryProcAddr(h, 0, "TvTestAnswer", nullptr));
  EXPECT_EQ(NO_ERROR, DosFreeModule(h));
  // Freed: the handle no longer reaches the module.
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosQueryProcAddr(h, 0, "TvTestAnswer", &fn));
}

// A module's handle is no semaphore and a semaphore's no module, even while both are live;
// a made-up number beside a module's handle names nothing.
TEST_F(Modules, HandlesOfOtherKindsAreNoModules) {
  HMODULE h = 0;
  ASSERT_EQ(NO_ERROR, DosLoadModule(nullptr, 0, "tvtest_res", &h));
  HEV ev = 0;
  HMTX mx = 0;
  ASSERT_EQ(NO_ERROR, DosCreateEventSem(nullptr, &ev, 0, FALSE));
  ASSERT_EQ(NO_ERROR, DosCreateMutexSem(nullptr, &mx, 0, FALSE));
  // Two live semaphores and two numbers made from the module's own handle, one with a single bit
  // flipped and one a step higher.
  for (ULONG other : {ULONG(ev), ULONG(mx), ULONG(h ^ 0x00100000u), ULONG(h + 1)}) {
    SCOPED_TRACE(other);
    PVOID p = nullptr;
    PFN fn = nullptr;
    EXPECT_EQ(ERROR_INVALID_HANDLE, DosGetResource(other, RT_BITMAP, 1, &p));
    EXPECT_EQ(ERROR_INVALID_HANDLE, DosQueryProcAddr(other, 0, "TvTestAnswer", &fn));
    EXPECT_EQ(ERROR_INVALID_HANDLE, DosFreeModule(other));
  }
  // The same the other way round. None of these refused calls, nor the refused frees above, may
  // lower the module's count, which is why its resource is fetched once more afterwards.
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosPostEventSem(h));
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosRequestMutexSem(h, 0));
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosCloseEventSem(h));
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosCloseMutexSem(h));
  PVOID p = nullptr;
  EXPECT_EQ(NO_ERROR, DosGetResource(h, RT_BITMAP, 1, &p)) << "the module is still loaded";
  EXPECT_EQ(NO_ERROR, DosFreeModule(h));
  EXPECT_EQ(NO_ERROR, DosCloseEventSem(ev));
  EXPECT_EQ(NO_ERROR, DosCloseMutexSem(mx));
}

// Threads loading and freeing one module at once all get the same handle, and the count of
// loads comes out even: after every thread's free, the handle is gone.
TEST_F(Modules, LoadsFromManyThreadsShareOneHandle) {
  // This load stays open while the threads run, so their frees never bring the count to zero.
  // Otherwise the module could go away between two loads and come back under a new handle.
  HMODULE held = 0;
  ASSERT_EQ(NO_ERROR, DosLoadModule(nullptr, 0, "tvtest_res", &held));
  std::vector<std::thread> threads;
  // Sized before the first thread starts and never resized; each thread writes only its own
  // element, so no lock is needed.
  std::vector<HMODULE> got(8);
  for (size_t t = 0; t < got.size(); ++t)
    threads.emplace_back([&got, t] {
      for (int i = 0; i < 200; ++i) {
        HMODULE h = 0;
        if (DosLoadModule(nullptr, 0, "TVTEST_RES", &h) != NO_ERROR) return;
        got[t] = h;
        PVOID p = nullptr;
        if (DosGetResource(h, RT_POINTER, 1, &p) != NO_ERROR || DosFreeModule(h) != NO_ERROR) {
          // Zero cannot equal the held handle, so a failure in any round shows up in the
          // comparison after the join.
          got[t] = 0;
          return;
        }
      }
    });
  for (std::thread& t : threads) t.join();
  for (HMODULE h : got) EXPECT_EQ(held, h);
  // Gives back the load made at the top. If the threads' loads and frees balance, this is the last
  // one, and the next free finds no module.
  EXPECT_EQ(NO_ERROR, DosFreeModule(held));
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosFreeModule(held));
}

}  // namespace
