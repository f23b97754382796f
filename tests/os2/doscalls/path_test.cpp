// The path translation: drive letters, separators, case, "..", links.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "doscalls/paths.h"
#include "os2err.h"
#include "path_fixture.h"
#include "tv/files.h"

namespace {

// Checks how names with drive letters, backslashes and loose case become host paths, and which
// drives count as the boot, current and listed ones. SetUp builds a small tree and three links: D:
// at its root, E: at a folder inside D:, and N: at nothing. Tests hand names to os2::HostPath and
// compare the exact spelling that comes back. Some change links or folders between calls, and the
// next call must already answer by the new state.
class PathTest : public ScratchHome {
 protected:
  void SetUp() override {
    ScratchHome::SetUp();
    MakeDir("root/Data/Sub");
    MakeFile("root/Data/Sub/File.TXT");
    // Dup has an all-lower-case entry and Dup2 has none, so each settles an ambiguous "Abc" by a
    // different rule. In Dup2 "ABC" wins, as 'A' (65) sorts before 'a' (97). The scratch folder
    // must be on a case-sensitive file system for both entries to exist.
    MakeDir("root/Dup/abc");
    MakeDir("root/Dup/ABC");
    MakeDir("root/Dup2/aBc");
    MakeDir("root/Dup2/ABC");
    ASSERT_EQ(symlink("Data", At("root/data2").c_str()), 0);
    Link("d:", At("root"));
    // Four steps up from home/.config/tolvanes/drives lead to the scratch folder itself.
    Link("E:", "../../../../root/Data");  // relative to the links folder, as Wine allows
    Link("n:", At("root/missing"));
  }
};

struct Case {
  const char* name;  // "@" stands for the scratch root, written with backslashes
  APIRET rc;
  const char* host;  // "@" stands for the scratch root
};

// Only the text put in for "@" has its slashes turned; those in the name stay, so a case can mix
// both separators.
std::string Expand(const std::string& s, const std::string& root, bool backslashes) {
  std::string r = root;
  if (backslashes)
    for (char& c : r)
      if (c == '/') c = '\\';
  std::string out;
  for (char c : s) {
    if (c == '@') out += r;
    else out += c;
  }
  return out;
}

TEST_F(PathTest, DrivesSeparatorsCaseAndDots) {
  // After a drive letter ".." is worked out in the text and stops at the drive's root:
  // D:\Data\..\..\..\DATA gives @/Data. Without a letter it stays in the result, as in
  // "@/data/../DUP". Parts that match nothing keep their spelling, a trailing separator is kept,
  // and "1:" is an ordinary name.
  const Case cases[] = {
      {"D:\\Data\\Sub\\File.TXT", NO_ERROR, "@/Data/Sub/File.TXT"},
      {"d:\\DATA\\SUB\\FILE.TXT", NO_ERROR, "@/Data/Sub/File.TXT"},
      {"d:/data\\sub//file.txt", NO_ERROR, "@/Data/Sub/File.TXT"},
      {"D:\\DATA\\SUB\\new.txt", NO_ERROR, "@/Data/Sub/new.txt"},
      {"D:\\nope\\x\\Y", NO_ERROR, "@/nope/x/Y"},
      {"D:\\Data\\..\\..\\..\\DATA", NO_ERROR, "@/Data"},
      {"D:\\..", NO_ERROR, "@"},
      {"D:\\.\\data\\.\\sub", NO_ERROR, "@/Data/Sub"},
      {"d:data", NO_ERROR, "@/Data"},
      {"D:", NO_ERROR, "@"},
      {"D:\\", NO_ERROR, "@/"},
      {"D:\\DATA\\", NO_ERROR, "@/Data/"},
      {"e:\\sub\\file.txt", NO_ERROR, "@/Data/Sub/File.TXT"},
      {"D:\\DATA2\\SUB", NO_ERROR, "@/data2/Sub"},
      {"D:\\Dup\\Abc", NO_ERROR, "@/Dup/abc"},  // the lower-case spelling first
      {"D:\\DUP2\\Abc", NO_ERROR, "@/Dup2/ABC"},  // then the first in byte order
      {"D:\\Dup\\abc", NO_ERROR, "@/Dup/abc"},
      {"n:\\x", ERROR_NOT_READY, ""},
      {"q:\\x", ERROR_INVALID_DRIVE, ""},
      {"1:\\x", NO_ERROR, "1:/x"},
      {"C:\\", NO_ERROR, "/"},
      {"C:@\\DATA\\SUB", NO_ERROR, "@/Data/Sub"},
      {"c:@\\data\\..\\Dup", NO_ERROR, "@/Dup"},
      {"@\\DATA\\sub\\file.txt", NO_ERROR, "@/Data/Sub/File.TXT"},
      {"@/data/../DUP", NO_ERROR, "@/Data/../Dup"},
      {"", NO_ERROR, ""},
  };
  for (const Case& c : cases) {
    std::string name = Expand(c.name, top_ + "/root", true);
    // The refused rows expect an empty string, so this start value shows that a failure clears the
    // result too.
    std::string host = "unchanged";
    EXPECT_EQ(os2::HostPath(name.c_str(), &host), c.rc) << name;
    EXPECT_EQ(host, Expand(c.host, top_ + "/root", false)) << name;
  }
}

TEST_F(PathTest, RelativeToTheCurrentDirectory) {
  Enter("root/Data");
  // A relative name stays relative. An exact match wins over the lower-case rule: "ABC" finds ABC,
  // while "Abc" falls to abc.
  const Case cases[] = {
      {"SUB\\FILE.TXT", NO_ERROR, "Sub/File.TXT"},
      {".\\sub", NO_ERROR, "Sub"},
      {"..\\DUP\\ABC", NO_ERROR, "../Dup/ABC"},
      {"..\\DUP\\Abc", NO_ERROR, "../Dup/abc"},
      {".", NO_ERROR, "."},
      {"nothing\\here", NO_ERROR, "nothing/here"},
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(os2::HostPath(c.name, &host), c.rc) << c.name;
    EXPECT_EQ(host, c.host) << c.name;
  }
}

TEST_F(PathTest, RefusesWhatCannotBeAPath) {
  std::string host;
  EXPECT_EQ(os2::HostPath(nullptr, &host), ERROR_INVALID_PARAMETER);
  // The 5003 characters exceed Linux's PATH_MAX of 4096.
  std::string longer = "D:\\" + std::string(5000, 'a');
  EXPECT_EQ(os2::HostPath(longer.c_str(), &host), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(host, "");
}

TEST_F(PathTest, TheConfigurationDecidesC) {
  Link("c:", At("root/Data"));
  std::string host;
  EXPECT_EQ(os2::HostPath("C:\\SUB", &host), NO_ERROR);
  EXPECT_EQ(host, top_ + "/root/Data/Sub");
  // XDG_CONFIG_HOME, when absolute, is where the links are looked for instead.
  MakeDir("xdg/tolvanes/drives");
  ASSERT_EQ(symlink(At("root/Dup").c_str(), At("xdg/tolvanes/drives/c:").c_str()), 0);
  setenv("XDG_CONFIG_HOME", At("xdg").c_str(), 1);
  EXPECT_EQ(os2::HostPath("C:\\abc", &host), NO_ERROR);
  EXPECT_EQ(host, top_ + "/root/Dup/abc");
  // The other folder replaces the first one whole, so D:, linked only under HOME, no longer
  // exists.
  EXPECT_EQ(os2::HostPath("D:\\x", &host), ERROR_INVALID_DRIVE);
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  EXPECT_EQ(os2::HostPath("D:\\DATA", &host), NO_ERROR);
  EXPECT_EQ(host, top_ + "/root/Data");
}

TEST_F(PathTest, AFolderThatChangesIsReadAgain) {
  // A folder last changed long ago: its listing may be kept between lookups.
  MakeDir("root/Old");
  MakeFile("root/Old/Alpha");
  struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, At("root/Old").c_str(), past, 0), 0);
  std::string host;
  EXPECT_EQ(os2::HostPath("D:\\OLD\\ALPHA", &host), NO_ERROR);
  EXPECT_EQ(host, top_ + "/root/Old/Alpha");
  // Nothing matches yet, so the name comes back as typed; the same call must find "Beta" once the
  // file is there.
  EXPECT_EQ(os2::HostPath("D:\\OLD\\BETA", &host), NO_ERROR);
  EXPECT_EQ(host, top_ + "/root/Old/BETA");
  // New entries, even with the old stamp put back, are found at once.
  MakeFile("root/Old/Beta");
  EXPECT_EQ(os2::HostPath("D:\\OLD\\BETA", &host), NO_ERROR);
  EXPECT_EQ(host, top_ + "/root/Old/Beta");
  ASSERT_EQ(rename(At("root/Old/Alpha").c_str(), At("root/Old/ALPHa").c_str()), 0);
  // With the old time back, the folder's modification time no longer shows the rename, so a kept
  // listing cannot be judged by that time alone.
  ASSERT_EQ(utimensat(AT_FDCWD, At("root/Old").c_str(), past, 0), 0);
  EXPECT_EQ(os2::HostPath("D:\\OLD\\ALPHA", &host), NO_ERROR);
  EXPECT_EQ(host, top_ + "/root/Old/ALPHa");
}

TEST_F(PathTest, BootAndCurrentDrive) {
  EXPECT_EQ(doscalls::BootDrive(), 'C');  // nothing maps C: elsewhere: C: is /
  Link("c:", At("root"));
  EXPECT_EQ(doscalls::BootDrive(), 'C');  // no drive is /: C stays the answer
  Link("z:", "/");
  EXPECT_EQ(doscalls::BootDrive(), 'Z');
  // Without its link C: is / again. Now both C: and Z: lead there, and C: is the answer.
  unlink(At("home/.config/tolvanes/drives/c:").c_str());
  EXPECT_EQ(doscalls::BootDrive(), 'C');

  Enter("root/Data/Sub");
  EXPECT_EQ(doscalls::CurrentDrive(), 'E');  // E: is deeper than D:
  Enter("root/Dup");
  EXPECT_EQ(doscalls::CurrentDrive(), 'D');
  // This folder is outside D: and E:; only C: and Z:, both at /, contain it, and C: is chosen
  // again.
  Enter("home");
  EXPECT_EQ(doscalls::CurrentDrive(), 'C');

  std::string letters;
  for (const auto& d : doscalls::ListDrives()) letters += d.first;
  // The letters come in alphabetical order, and C: is listed although it has no link now.
  EXPECT_EQ(letters, "CDEZ");  // N: leads nowhere and is left out
}

}  // namespace
