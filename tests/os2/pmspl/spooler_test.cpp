// The user profile and the spooler without CUPS: writers in several processes, a damaged
// file, the two-step queue enumeration, safe job file names, and jobs handed to the embedded
// queue.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "os2err.h"
#include "os2spl.h"
#include "base/syscalls.h"
#include "pmspl/spooler.h"

namespace {

// Each test gets a home and configuration folder of its own, and no CUPS server.
class Spooler : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tvspl-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    setenv("CUPS_SERVER", (dir_ + "/no-cups.sock").c_str(), 1);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Query(const char* app, const char* key) {
    char buf[256] = "";
    ULONG n = PrfQueryProfileString(HINI_PROFILE, app, key, nullptr, buf, sizeof buf);
    return n ? buf : "<none>";
  }
  std::string dir_;
};

TEST_F(Spooler, WritersInSeveralProcessesLoseNoKey) {
  constexpr int kProcs = 6, kKeys = 40;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int k = 0; k < kKeys; ++k) {
        std::string key = "p" + std::to_string(p) + "k" + std::to_string(k);
        ok = PrfWriteProfileString(HINI_PROFILE, "RACE", key.c_str(), key.c_str()) && ok;
      }
      _exit(ok ? 0 : 1);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int missing = 0;
  for (int p = 0; p < kProcs; ++p)
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "p" + std::to_string(p) + "k" + std::to_string(k);
      if (Query("RACE", key.c_str()) != key) ++missing;
    }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(os2::PrfTvRecoveredProfile(), "");
}

TEST_F(Spooler, DamagedProfileIsKeptAsideAndReported) {
  std::string path = os2::ProfilePath();
  mkdir((dir_ + "/config").c_str(), 0700);
  mkdir((dir_ + "/config/tolvanes").c_str(), 0700);
  const std::string damaged = "[PM_SPOOLER]\nQUEUE=Mine;\nthis line is no key\n";
  { std::ofstream(path) << damaged; }
  EXPECT_EQ(Query("PM_SPOOLER", "QUEUE"), "<none>");  // unreadable reads as empty
  EXPECT_TRUE(PrfWriteProfileString(HINI_PROFILE, "PM_SPOOLER", "QUEUE", "PDF;"));
  std::string aside = os2::PrfTvRecoveredProfile();
  ASSERT_NE(aside, "");
  EXPECT_EQ(Read(aside), damaged);
  EXPECT_EQ(Query("PM_SPOOLER", "QUEUE"), "PDF;");
  // Damaged again within the same second: the second copy gets a name of its own.
  const std::string again = "[PM_SPOOLER]\nQUEUE=Other;\nanother line that is no key\n";
  { std::ofstream(path) << again; }
  EXPECT_TRUE(PrfWriteProfileString(HINI_PROFILE, "PM_SPOOLER", "QUEUE", "PDF;"));
  std::string second = os2::PrfTvRecoveredProfile();
  EXPECT_NE(second, aside);
  EXPECT_EQ(Read(aside), damaged);
  EXPECT_EQ(Read(second), again);
}

// Without a usable HOME the home is the password file's, never a shared folder; a profile
// folder of another user's, or one others may write, is neither read nor written.
TEST_F(Spooler, HomeAndProfileFolderAreTheUsersOwn) {
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  std::string pw = pmspl::HomeFolder();
  for (const char* home : {"", "relative/home"}) {
    setenv("HOME", home, 1);
    EXPECT_EQ(pmspl::HomeFolder(), pw) << home;
    EXPECT_NE(pmspl::HomeFolder().rfind("/tmp", 0), 0u) << home;
  }
  ASSERT_FALSE(pw.empty());
  EXPECT_EQ(pw[0], '/');
  setenv("HOME", dir_.c_str(), 1);
  std::string folder = dir_ + "/config/tolvanes";
  setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
  EXPECT_TRUE(PrfWriteProfileString(HINI_PROFILE, "APP", "KEY", "mine"));
  chmod(folder.c_str(), 0777);
  EXPECT_EQ(Query("APP", "KEY"), "<none>");
  EXPECT_FALSE(PrfWriteProfileString(HINI_PROFILE, "APP", "KEY", "theirs"));
  chmod(folder.c_str(), 0700);
  EXPECT_EQ(Query("APP", "KEY"), "mine");
}

// The open that fails in the test below: of a path ending in this.
const char* g_refusedSuffix = "";
int RefusingOpen(const char* path, int flags, mode_t mode) {
  std::string p = path;
  std::string end = g_refusedSuffix;
  if (p.size() >= end.size() && p.compare(p.size() - end.size(), end.size(), end) == 0) {
    errno = EACCES;
    return -1;
  }
  return base::RealSys().open(path, flags, mode);
}

// A write that cannot open its lock or its new file fails, and the value written before stays,
// with no half-written file beside it.
TEST_F(Spooler, AWriteThatCannotOpenItsFilesKeepsTheOldValue) {
  ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "APP", "KEY", "old"));
  for (const char* refused : {"profile.ini.lock", "profile.ini.new"}) {
    SCOPED_TRACE(refused);
    g_refusedSuffix = refused;
    base::Sys().open = RefusingOpen;
    EXPECT_FALSE(PrfWriteProfileString(HINI_PROFILE, "APP", "KEY", "new"));
    base::Sys().open = base::RealSys().open;
    EXPECT_EQ(Query("APP", "KEY"), "old");
    struct stat st;
    EXPECT_NE(stat((dir_ + "/config/tolvanes/profile.ini.new").c_str(), &st), 0);
  }
}

TEST_F(Spooler, ProfileValuesAndBuffers) {
  EXPECT_TRUE(PrfWriteProfileString(HINI_PROFILE, "APP", "KEY", "a value; with = signs\nand a line end"));
  EXPECT_EQ(Query("APP", "KEY"), "a value; with = signs\nand a line end");
  char small[4];
  EXPECT_EQ(PrfQueryProfileString(HINI_PROFILE, "APP", "KEY", nullptr, small, sizeof small), 4u);
  EXPECT_STREQ(small, "a v");
  char buf[16];
  EXPECT_EQ(PrfQueryProfileString(HINI_PROFILE, "APP", "NONE", "dflt", buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "dflt");
  EXPECT_TRUE(PrfWriteProfileString(HINI_PROFILE, "APP", "KEY", nullptr));
  EXPECT_EQ(Query("APP", "KEY"), "<none>");
  EXPECT_FALSE(PrfWriteProfileString(HINI_PROFILE, "A[B]", "KEY", "x"));
}

TEST_F(Spooler, EnumerationInTwoSteps) {
  PrfWriteProfileString(HINI_PROFILE, "TOLVANES_PDF_QUEUES", "One", "");
  PrfWriteProfileString(HINI_PROFILE, "TOLVANES_PDF_QUEUES", "Two", "");
  PrfWriteProfileString(HINI_PROFILE, "TOLVANES_PDF_QUEUES", "Not.Listed", "");
  ULONG returned = 9, total = 0, needed = 0;
  EXPECT_EQ(SplEnumQueue(nullptr, 3, nullptr, 0, &returned, &total, &needed, nullptr),
            ULONG(NERR_BufTooSmall));
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(total, 3u);  // the queue PDF is always there, first when the profile omits it
  std::vector<unsigned char> buf(needed);
  EXPECT_EQ(SplEnumQueue(nullptr, 3, buf.data(), needed, &returned, &total, &needed, nullptr),
            ULONG(NO_ERROR));
  ASSERT_EQ(returned, 3u);
  auto* q = reinterpret_cast<PRQINFO3*>(buf.data());
  EXPECT_STREQ(q[0].pszName, "PDF");
  EXPECT_STREQ(q[1].pszName, "One");
  EXPECT_STREQ(q[2].pszComment, "PDF files Two");
  EXPECT_STREQ(q[2].pszDriverName, "TVPDF.PDF file");
  ASSERT_NE(q[2].pDriverData, nullptr);
  EXPECT_STREQ(q[2].pDriverData->szDeviceName, "PDF file");
  // Every text and the driver data lie inside the buffer.
  for (ULONG i = 0; i < returned; ++i)
    for (const void* p : {static_cast<const void*>(q[i].pszName), static_cast<const void*>(q[i].pDriverData)})
      EXPECT_TRUE(p >= buf.data() && p < buf.data() + buf.size());
  // A buffer one byte short takes the whole records that fit, never part of one.
  std::vector<unsigned char> shorter(needed - 1);
  EXPECT_EQ(SplEnumQueue(nullptr, 3, shorter.data(), ULONG(shorter.size()), &returned, &total,
                         &needed, nullptr),
            ULONG(ERROR_MORE_DATA));
  EXPECT_EQ(returned, 2u);
  EXPECT_EQ(SplEnumQueue("othermachine", 3, nullptr, 0, &returned, &total, &needed, nullptr),
            ULONG(NERR_SpoolerNotLoaded));
}

TEST_F(Spooler, JobNamesBecomeSafeFileNames) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {
      {"report", "report"},     {"../x", "_x"},         {"a/b\\c", "a_b_c"},
      {".hidden", "hidden"},    {"..", "job"},          {"", "job"},
      {"tab\there", "tab_here"}, {"trailing. ", "trailing"},
  };
  for (const Case& c : cases) EXPECT_EQ(pmspl::SafeFileName(c.name), c.file) << c.name;
  EXPECT_EQ(pmspl::SafeFileName(std::string(300, 'n')).size(), 200u);
}

// Names as CUPS gets them and as files: controls (C0, C1), line separators and zero bytes
// become '_', bytes that are not UTF-8 are read as Latin-1, and a cut never splits a character.
TEST_F(Spooler, NamesAreCleanUtf8CutOnCharacters) {
  struct Case {
    std::string name, clean;
  } cases[] = {
      {std::string("zero\0junk", 9), "zero_junk"},
      {"next\xC2\x85line", "next_line"},
      {"sep\xE2\x80\xA8" "ara\xE2\x80\xA9" "graph", "sep_ara_graph"},
      {"line\nend\r", "line_end_"},
      {"caf\xE9", "caf\xC3\xA9"},  // Latin-1 read as such
      {"\xCE\xB1\xCE\xB2 \xE6\xBC\xA2", "\xCE\xB1\xCE\xB2 \xE6\xBC\xA2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pmspl::CleanName(c.name, 255), c.clean) << c.name;
    EXPECT_EQ(pmspl::SafeFileName(c.name), c.clean) << c.name;
  }
  std::string greek;
  for (int i = 0; i < 5000; ++i) greek += "\xCE\xB1\n";  // 15 KB with line ends
  std::string cups = pmspl::CleanName(greek, 255);
  EXPECT_LE(cups.size(), 255u);
  EXPECT_GE(cups.size(), 253u);
  EXPECT_EQ(cups.find('\n'), std::string::npos);
  std::string file = pmspl::SafeFileName(std::string(150, 'x') + std::string(40, '\0') + greek);
  EXPECT_LE(file.size(), 200u);
  for (const std::string& s : {cups, file}) {
    // Valid UTF-8 to the end: the last character is whole.
    size_t i = s.size();
    while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) --i;
    ASSERT_GT(i, 0u);
    unsigned char lead = static_cast<unsigned char>(s[i - 1]);
    size_t want = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : 2;
    EXPECT_EQ(s.size() - (i - 1), want) << s.size();
  }
}

// A job whose draft, set-up data or record cannot be opened in the queue's folder fails as a
// whole: the caller hears why and nothing of it stays in the folder.
const char* g_refusedPart = "";
int RefusingOpenAt(int dirfd, const char* path, int flags, mode_t mode) {
  if (std::strstr(path, g_refusedPart)) {
    errno = ENOSPC;
    return -1;
  }
  return base::RealSys().openat(dirfd, path, flags, mode);
}

TEST_F(Spooler, AJobWhoseFilesCannotBeOpenedLeavesNothing) {
  std::string pdf = dir_ + "/in.pdf";
  for (const char* refused : {".tvjob-", ".setup.part", ".job.part"}) {
    SCOPED_TRACE(refused);
    { std::ofstream(pdf) << "%PDF-1.5 test"; }
    g_refusedPart = refused;
    base::Sys().openat = RefusingOpenAt;
    ULONG rc = pmspl::SubmitJob(pmspl::Job{"PDF", "refused", 1, 50, "raw"}, pdf);
    base::Sys().openat = base::RealSys().openat;
    EXPECT_EQ(rc, ULONG(PMERR_SPL_CANNOT_WRITE));
    std::vector<std::string> left;
    if (DIR* d = opendir((dir_ + "/PDF").c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || std::strncmp(e->d_name, ".tvjob-", 7) == 0)
          left.push_back(e->d_name);
      closedir(d);
    }
    EXPECT_EQ(left, std::vector<std::string>{});
  }
}

TEST_F(Spooler, JobsLandInTheQueueFolderWithTheirRecord) {
  std::string pdf = dir_ + "/in.pdf";
  auto submit = [&](const pmspl::Job& job) {
    { std::ofstream(pdf) << "%PDF-1.5 test"; }
    return pmspl::SubmitJob(job, pdf);
  };
  pmspl::Job job{"PDF", "../../escape", 2, 75, std::string("\x1b" "E\0raw", 6)};
  EXPECT_EQ(submit(job), ULONG(NO_ERROR));
  EXPECT_EQ(Read(dir_ + "/PDF/_.._escape.pdf"), "%PDF-1.5 test");
  EXPECT_EQ(Read(dir_ + "/PDF/_.._escape.setup"), job.raw);
  std::string record = Read(dir_ + "/PDF/_.._escape.job");
  EXPECT_NE(record.find("name=../../escape\n"), std::string::npos) << record;
  EXPECT_NE(record.find("copies=2\n"), std::string::npos);
  EXPECT_NE(record.find("priority=75\n"), std::string::npos);
  EXPECT_EQ(access(pdf.c_str(), F_OK), -1);  // the spooler took the file over
  EXPECT_EQ(submit(job), ULONG(NO_ERROR));
  EXPECT_EQ(access((dir_ + "/PDF/_.._escape (2).pdf").c_str(), F_OK), 0);
  // name | copies | priority | answer
  struct Case {
    const char* queue;
    ULONG copies, priority, answer;
  } cases[] = {
      {"PDF", 0, 50, PMERR_SPL_INV_FORMS},  {"PDF", 1000, 50, PMERR_SPL_INV_FORMS},
      {"PDF", 1, 0, PMERR_SPL_INV_FORMS},   {"PDF", 1, 100, PMERR_SPL_INV_FORMS},
      {"Nope", 1, 50, NERR_QNotFound},      {"PDF", 999, 99, NO_ERROR},
  };
  for (const Case& c : cases)
    EXPECT_EQ(submit(pmspl::Job{c.queue, "limits", c.copies, c.priority, ""}), c.answer)
        << c.queue << " " << c.copies << " " << c.priority;
  // A name that is taken by something that is not a free file name still finds its own.
  mkdir((dir_ + "/PDF/taken.pdf").c_str(), 0700);
  EXPECT_EQ(submit(pmspl::Job{"PDF", "taken", 1, 50, ""}), ULONG(NO_ERROR));
  EXPECT_EQ(Read(dir_ + "/PDF/taken (2).pdf"), "%PDF-1.5 test");
}

TEST_F(Spooler, PaperFromTheProfileElseTheLocale) {
  PrfWriteProfileString(HINI_PROFILE, "TOLVANES_PDF_QUEUES", "PDF", "");
  PrfWriteProfileString(HINI_PROFILE, "TOLVANES_PDF_QUEUES", "PDF.PageSize", "Letter");
  double w = 0, h = 0;
  pmspl::PageSize("PDF", &w, &h);
  EXPECT_DOUBLE_EQ(w, 612);
  EXPECT_DOUBLE_EQ(h, 792);
  PrfWriteProfileString(HINI_PROFILE, "TOLVANES_PDF_QUEUES", "PDF.PageSize", "Tabloid?");
  pmspl::PageSize("PDF", &w, &h);
  EXPECT_TRUE((w == 612 && h == 792) || (std::abs(w - 595.276) < 0.01 && std::abs(h - 841.89) < 0.01));
}

}  // namespace
