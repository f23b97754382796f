// The per-user namespace: name encoding against hostile names, the folder's checks, and the
// lifetime rules (last close removes, a killed opener leaves nothing that can be reached).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "os2err.h"
#include "store/store.h"

namespace {

using os2::store::Kind;
using os2::store::Object;

std::string g_root;  // the namespace folder of this test program

class RootEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/dev/shm/tv-store-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base_ = tmpl;
    g_root = base_ + "/ns";
    os2::store::SetRootForTesting(g_root);
  }
  // Each test program leaves /dev/shm as it found it.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }

 private:
  std::string base_;
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new RootEnv);

std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
  closedir(d);
  return out;
}

bool Exists(const std::string& name) {
  std::string file = g_root + "/" + os2::store::EncodeName(os2::store::FoldName(name));
  struct stat st;
  return lstat(file.c_str(), &st) == 0;
}

std::string Unique(const std::string& stem) {
  return "\\TEST\\" + stem + "." + std::to_string(getpid());
}

TEST(StoreName, HostileNamesStayOneFileName) {
  const std::string kNul("a\0b", 3);
  const std::vector<std::string> names = {
      "..", ".", "/", "../../etc/passwd", "a/b", "\\SEM32\\..\\..", kNul, std::string(1000, 'x'),
      std::string(1000, '/'), std::string(300, '.'), "%41", "A", "\xff\xfe", "  ", "\n"};
  std::set<std::string> seen;
  for (const std::string& n : names) {
    std::string f = os2::store::EncodeName(os2::store::FoldName(n));
    SCOPED_TRACE(f);
    EXPECT_LE(f.size(), 255u);
    EXPECT_EQ(f.find('/'), std::string::npos);
    EXPECT_EQ(f.find('\0'), std::string::npos);
    EXPECT_NE(f, ".");
    EXPECT_NE(f, "..");
    EXPECT_TRUE(seen.insert(f).second) << "two names met";
  }
}

TEST(StoreName, CaseFoldsOnlyLetters) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"ready", "READY", true},   {"Ready", "rEADY", true},  {"a b", "A B", true},
      {"\xe4", "\xc4", false},    {"a%41", "aA", false},     {"x.y", "x%2Ey", false},
      {"ab", "a b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os2::store::EncodeName(os2::store::FoldName(c.a)) ==
                  os2::store::EncodeName(os2::store::FoldName(c.b)),
              c.same)
        << c.a << " / " << c.b;
  }
}

TEST(StoreName, LongNamesDifferingInOneByteStayApart) {
  std::string a(900, 'q'), b = a;
  b[450] = 'r';
  EXPECT_NE(os2::store::EncodeName(a), os2::store::EncodeName(b));
  EXPECT_EQ(os2::store::EncodeName(a).size(), 33u);
}

TEST(StoreObject, HostileNamesLandInsideTheFolder) {
  os2::store::Sweep();  // makes the folder
  std::string parent = g_root.substr(0, g_root.rfind('/'));
  std::vector<std::string> before = Files(parent);
  const std::vector<std::string> names = {
      "\\T\\..\\..\\x" + std::to_string(getpid()), "\\T/../../y" + std::to_string(getpid()),
      std::string("\\T\\nul\0after", 12) + std::to_string(getpid()),
      "\\T\\" + std::string(1000, '/') + std::to_string(getpid())};
  std::vector<Object*> objs;
  for (const std::string& n : names) {
    Object* o = nullptr;
    ASSERT_EQ(os2::store::Create(n, Kind::kMemory, 64, {}, &o), NO_ERROR) << n.size();
    objs.push_back(o);
    Object* again = nullptr;
    ASSERT_EQ(os2::store::Open(n, Kind::kMemory, &again), NO_ERROR);
    EXPECT_EQ(again, o);
    os2::store::Release(again);
  }
  EXPECT_EQ(Files(parent), before);  // nothing beside the folder
  for (Object* o : objs) os2::store::Release(o);
}

TEST(StoreObject, RefusesBadNames) {
  Object* o = nullptr;
  EXPECT_EQ(os2::store::Create("", Kind::kMemory, 64, {}, &o), ERROR_INVALID_NAME);
  EXPECT_EQ(os2::store::Create("\\T\\", Kind::kMemory, 64, {}, &o), ERROR_INVALID_NAME);
  EXPECT_EQ(os2::store::Create(std::string(1024, 'n'), Kind::kMemory, 64, {}, &o),
            ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(o, nullptr);
}

TEST(StoreRoot, RefusesFoldersNotOurs) {
  char tmpl[] = "/dev/shm/tv-root-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string base = tmpl;
  int fd;
  // A link to a folder of ours.
  ASSERT_EQ(symlink(base.c_str(), (base + "/link").c_str()), 0);
  EXPECT_EQ(os2::store::OpenRoot(base + "/link", &fd), ERROR_ACCESS_DENIED);
  // A plain file.
  close(open((base + "/file").c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_NE(os2::store::OpenRoot(base + "/file", &fd), NO_ERROR);
  // Another user's folder (only root can make one to try).
  if (geteuid() == 0) {
    ASSERT_EQ(mkdir((base + "/theirs").c_str(), 0700), 0);
    ASSERT_EQ(chown((base + "/theirs").c_str(), 12345, 12345), 0);
    EXPECT_EQ(os2::store::OpenRoot(base + "/theirs", &fd), ERROR_ACCESS_DENIED);
  }
  // Ours with a loose mode: tightened.
  ASSERT_EQ(mkdir((base + "/loose").c_str(), 0777), 0);
  chmod((base + "/loose").c_str(), 0777);
  ASSERT_EQ(os2::store::OpenRoot(base + "/loose", &fd), NO_ERROR);
  struct stat st;
  fstat(fd, &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  close(fd);
  // A new one is made 0700.
  ASSERT_EQ(os2::store::OpenRoot(base + "/new", &fd), NO_ERROR);
  fstat(fd, &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  close(fd);
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
}

TEST(StoreLifetime, LastCloseRemovesAndReopenReusesTheMapping) {
  std::string name = Unique("last");
  Object* o = nullptr;
  ASSERT_EQ(os2::store::Create(name, Kind::kMemory, 100, {}, &o), NO_ERROR);
  EXPECT_TRUE(Exists(name));
  Object* dup = nullptr;
  EXPECT_EQ(os2::store::Create(name, Kind::kMemory, 100, {}, &dup), ERROR_DUPLICATE_NAME);
  size_t mapped = os2::store::MappedCount();
  for (int i = 0; i < 100000; ++i) {
    Object* again = nullptr;
    ASSERT_EQ(os2::store::Open(name, Kind::kMemory, &again), NO_ERROR);
    ASSERT_EQ(again, o);
    os2::store::Release(again);
  }
  EXPECT_EQ(os2::store::MappedCount(), mapped);
  Object* wrong = nullptr;
  EXPECT_EQ(os2::store::Open(name, Kind::kEvent, &wrong), ERROR_INVALID_HANDLE);
  os2::store::Release(o);
  EXPECT_FALSE(Exists(name));
  EXPECT_EQ(os2::store::Open(name, Kind::kMemory, &o), ERROR_FILE_NOT_FOUND);
}

// A child process opens the object and reports through a pipe; then it either ends
// normally or is killed.
pid_t ChildHolding(const std::string& name, int* ready_fd, bool create) {
  int p[2];
  if (pipe(p) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that failed half way
    Object* o = nullptr;
    APIRET rc = create ? os2::store::Create(name, Kind::kMemory, 64, {}, &o)
                       : os2::store::Open(name, Kind::kMemory, &o);
    char c = rc == NO_ERROR ? 'y' : 'n';
    if (write(p[1], &c, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  close(p[1]);
  *ready_fd = p[0];
  return pid;
}

TEST(StoreLifetime, LivesWhileAnotherProcessHoldsItAndNotAfterItIsKilled) {
  std::string name = Unique("killed");
  Object* o = nullptr;
  ASSERT_EQ(os2::store::Create(name, Kind::kMemory, 64, {}, &o), NO_ERROR);
  int ready;
  pid_t child = ChildHolding(name, &ready, false);
  ASSERT_GT(child, 0);
  char c = 0;
  ASSERT_EQ(read(ready, &c, 1), 1);
  ASSERT_EQ(c, 'y');
  close(ready);
  os2::store::Release(o);
  EXPECT_TRUE(Exists(name)) << "the child still has it open";
  ASSERT_EQ(os2::store::Open(name, Kind::kMemory, &o), NO_ERROR);
  os2::store::Release(o);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(os2::store::Open(name, Kind::kMemory, &o), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(Exists(name)) << "the dead object's file is cleared when met";
}

TEST(StoreLifetime, NameOfAKilledCreatorCanBeCreatedAgainAndSweepClears) {
  std::string a = Unique("recreate"), b = Unique("swept");
  for (const std::string& n : {a, b}) {
    int ready;
    pid_t child = ChildHolding(n, &ready, true);
    char c = 0;
    ASSERT_EQ(read(ready, &c, 1), 1);
    ASSERT_EQ(c, 'y');
    close(ready);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(Exists(n));
  }
  Object* o = nullptr;
  EXPECT_EQ(os2::store::Create(a, Kind::kMemory, 64, {}, &o), NO_ERROR);
  os2::store::Release(o);
  os2::store::Sweep();
  EXPECT_FALSE(Exists(b));
}

TEST(StoreLifetime, AHashedNameChecksTheFullName) {
  std::string a = "\\T\\" + std::string(400, 'a') + std::to_string(getpid());
  std::string b = "\\T\\" + std::string(400, 'b') + std::to_string(getpid());
  Object* o = nullptr;
  ASSERT_EQ(os2::store::Create(a, Kind::kMemory, 64, {}, &o), NO_ERROR);
  // Put a's file where b's would be, as a hash collision would.
  std::string fa = g_root + "/" + os2::store::EncodeName(os2::store::FoldName(a));
  std::string fb = g_root + "/" + os2::store::EncodeName(os2::store::FoldName(b));
  ASSERT_EQ(link(fa.c_str(), fb.c_str()), 0);
  Object* other = nullptr;
  EXPECT_EQ(os2::store::Open(b, Kind::kMemory, &other), ERROR_FILE_NOT_FOUND);
  unlink(fb.c_str());
  os2::store::Release(o);
}

}  // namespace
