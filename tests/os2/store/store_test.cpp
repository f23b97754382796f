// The per-user namespace: names against hostile input, the folder's checks, and the lifetime
// rules (the last holder frees, a killed holder leaves nothing that can be reached, a use
// keeps memory valid but not the object alive), with many objects at once.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/syscalls.h"
#include "os2err.h"
#include "store/store.h"

namespace {

using store::Kind;
using store::Object;

// Empty until RootEnv::SetUp fills it in. Tests that look at the folder itself read it, while the
// store gets its own copy of the path through SetRootForTesting.
std::string g_root;  // the namespace folder of this test program

// gtest runs SetUp before the first test, so the store is pointed at the private folder before any
// test calls it. All tests then share that one namespace, which is why they compare heap readings
// with one taken at their own start and not with zero.
class RootEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/dev/shm/tv-store-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base_ = tmpl;
    // Only the parent exists at this point. The store has to make "ns" itself, and a file that
    // escaped it would show up in the parent.
    g_root = base_ + "/ns";
    store::SetRootForTesting(g_root);
  }
  // Each test program leaves /dev/shm as it found it.
  void TearDown() override {
    // With an error_code, remove_all reports failure instead of throwing, so a failed cleanup does
    // not fail the run.
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }

 private:
  std::string base_;
};
// Registration happens during static initialisation, before main starts the tests. gtest takes
// ownership and deletes the object.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new RootEnv);

// Returns names in the order readdir gives them, unsorted. A folder that cannot be opened yields
// an empty list, the same as an empty folder.
std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
  closedir(d);
  return out;
}

// Looks the name up in the store's listing, not through Open, so the tests have a second view of
// what is alive. The name is folded first because the comparison is byte for byte.
bool Live(const std::string& name) {
  std::string folded = store::FoldName(name);
  bool found = false;
  store::ForEachLive([&](std::string_view n, Kind) { found = found || n == folded; });
  return found;
}

// The stem tells the tests apart and the pid tells runs apart. The same stem gives the same name
// each time within one process.
std::string Unique(const std::string& stem) {
  return "\\TEST\\" + stem + "." + std::to_string(getpid());
}

// For /proc/self/maps the result is the number of mappings, one to a line. A file that cannot be
// opened counts as 0.
size_t CountLines(const char* path) {
  std::ifstream f(path);
  std::string line;
  size_t n = 0;
  while (std::getline(f, line)) ++n;
  return n;
}
// The count includes the descriptor that opendir holds while listing. Each reading carries that
// same extra one, so two readings can be compared directly.
size_t OpenDescriptors() { return Files("/proc/self/fd").size(); }

TEST(StoreName, FoldsOnlyLettersAndKeepsOtherNamesApart) {
  // Each row creates a and then opens b. The \xe4 and \xc4 bytes differ by 0x20, just as ASCII
  // cases do, yet must stay apart. The %41 and %2E rows would match "A" and "." if names were ever
  // percent-decoded.
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {"\\T\\ready", "\\T\\READY", true},   {"\\T\\Ready", "\\T\\rEADY", true},
      {"\\T\\a b", "\\T\\A B", true},       {"\\T\\\xe4", "\\T\\\xc4", false},
      {"\\T\\a%41", "\\T\\aA", false},      {"\\T\\x.y", "\\T\\x%2Ey", false},
      {"\\T\\ab", "\\T\\a b", false},       {std::string("\\T\\a\0b", 6), "\\T\\a", false},
      {std::string(900, 'q'), std::string(899, 'q') + "r", false},
  };
  for (const Case& c : cases) {
    std::string a = c.a + std::to_string(getpid()), b = c.b + std::to_string(getpid());
    Object* made = nullptr;
    ASSERT_EQ(store::Create(a, Kind::kMemory, 64, {}, &made), NO_ERROR) << c.a;
    Object* found = nullptr;
    // False asks for a use, which is ended with Release. True would ask for a hold, which is ended
    // with Unhold, as Create's result is.
    APIRET rc = store::Open(b, Kind::kMemory, false, &found);
    EXPECT_EQ(rc, c.same ? NO_ERROR : ERROR_FILE_NOT_FOUND) << c.a << " / " << c.b;
    if (rc == NO_ERROR) {
      EXPECT_EQ(found, made);
      store::Release(found);
    }
    // This has to free the object before the next row: "\T\ready" and "\T\Ready" fold to one name,
    // so a leftover from the first row would make the second Create fail as a duplicate.
    store::Unhold(made);
  }
}

TEST(StoreObject, HostileNamesNeverBecomeFiles) {
  store::Sweep();  // makes the folder and the registry
  // Cuts the last path part off, leaving the folder that contains the namespace folder.
  std::string parent = g_root.substr(0, g_root.rfind('/'));
  // Taken after the Sweep, so that the namespace folder is already in the list and its creation
  // does not count as a change.
  std::vector<std::string> before = Files(parent);
  const std::string pid = std::to_string(getpid());
  // The name with a zero inside is built with its length, 12, since the plain literal would end at
  // the zero.
  const std::vector<std::string> names = {
      "\\T\\..\\..\\x" + pid, "\\T/../../y" + pid, "../../etc/passwd" + pid, "/" + pid,
      std::string("\\T\\nul\0after", 12) + pid, "\\T\\" + std::string(1000, '/') + pid,
      "\\T\\\xff\xfe\n" + pid};
  // The objects stay held until the end, so both folder listings below are taken while all of the
  // names are in use.
  std::vector<Object*> objs;
  for (const std::string& n : names) {
    Object* o = nullptr;
    ASSERT_EQ(store::Create(n, Kind::kMemory, 64, {}, &o), NO_ERROR) << n.size();
    objs.push_back(o);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    Object* again = nullptr;
    ASSERT_EQ(store::Open(names[i], Kind::kMemory, false, &again), NO_ERROR);
    // Within one process, opening a name gives back the very pointer Create returned, so comparing
    // pointers is enough to tell objects apart.
    EXPECT_EQ(again, objs[i]) << "each name is its own object";
    store::Release(again);
  }
  EXPECT_EQ(Files(parent), before) << "nothing beside the folder";
  EXPECT_EQ(Files(g_root), std::vector<std::string>{"registry"}) << "nothing but the registry";
  for (Object* o : objs) store::Unhold(o);
}

TEST(StoreObject, RefusesBadNames) {
  // The limit is tested on both sides: 1023 bytes pass and 1024 do not. The second row has a
  // prefix with nothing after its last backslash.
  struct Case {
    std::string name;
    APIRET rc;
  } cases[] = {{"", ERROR_INVALID_NAME},
               {"\\T\\", ERROR_INVALID_NAME},
               {std::string(1023, 'n'), NO_ERROR},
               {std::string(1024, 'n'), ERROR_FILENAME_EXCED_RANGE}};
  for (const Case& c : cases) {
    Object* o = nullptr;
    EXPECT_EQ(store::Create(c.name, Kind::kMemory, 64, {}, &o), c.rc) << c.name.size();
    EXPECT_EQ(o != nullptr, c.rc == NO_ERROR);
    // On refused rows o is still null, so the test relies on Unhold accepting null.
    store::Unhold(o);
    Object* found = nullptr;
    // Open must refuse a bad name with the same code as Create, not report it as missing. The
    // 1023-byte name was valid but has just been let go, so for it the answer is that nothing is
    // found.
    EXPECT_EQ(store::Open(c.name, Kind::kMemory, false, &found),
              c.rc == NO_ERROR ? ERROR_FILE_NOT_FOUND : c.rc);
  }
}

TEST(StoreRoot, RefusesFoldersNotOurs) {
  char tmpl[] = "/dev/shm/tv-root-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string base = tmpl;
  int fd;
  // A link to a folder of ours.
  ASSERT_EQ(symlink(base.c_str(), (base + "/link").c_str()), 0);
  // The link's target is our own 0700 folder, so it can only be the link itself that is refused.
  EXPECT_EQ(store::OpenRoot(base + "/link", &fd), ERROR_ACCESS_DENIED);
  // A plain file.
  close(open((base + "/file").c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_EQ(store::OpenRoot(base + "/file", &fd), ERROR_ACCESS_DENIED);
  // Another user's folder (only root can make one to try).
  if (geteuid() == 0) {
    ASSERT_EQ(mkdir((base + "/theirs").c_str(), 0700), 0);
    // The mode is already private, so the owner is the one thing wrong with this folder.
    ASSERT_EQ(chown((base + "/theirs").c_str(), 12345, 12345), 0);
    EXPECT_EQ(store::OpenRoot(base + "/theirs", &fd), ERROR_ACCESS_DENIED);
  }
  // Ours with a loose mode: tightened.
  ASSERT_EQ(mkdir((base + "/loose").c_str(), 0777), 0);
  // mkdir's mode is cut down by the umask, for example from 0777 to 0755 under 022. chmod is not,
  // so this makes the folder truly loose.
  chmod((base + "/loose").c_str(), 0777);
  // On success the caller owns the descriptor and closes it. This must be an ASSERT, because fd
  // holds nothing usable after a failure.
  ASSERT_EQ(store::OpenRoot(base + "/loose", &fd), NO_ERROR);
  struct stat st;
  fstat(fd, &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  close(fd);
  // A new one is made 0700.
  ASSERT_EQ(store::OpenRoot(base + "/new", &fd), NO_ERROR);
  fstat(fd, &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  close(fd);
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
}

TEST(StoreLifetime, LastHolderFreesAndReopeningCostsNoMapping) {
  std::string name = Unique("last");
  uint64_t heap = store::HeapInUse();
  Object* o = nullptr;
  ASSERT_EQ(store::Create(name, Kind::kMemory, 100, {}, &o), NO_ERROR);
  EXPECT_TRUE(Live(name));
  Object* dup = nullptr;
  EXPECT_EQ(store::Create(name, Kind::kMemory, 100, {}, &dup), ERROR_DUPLICATE_NAME);
  // The baselines are read while the object exists, so the loop measures reopening alone.
  size_t mapped = store::MappedCount(), fds = OpenDescriptors();
  for (int i = 0; i < 100000; ++i) {
    Object* again = nullptr;
    // Even rounds take and drop a hold, odd rounds a use. Each round undoes its own open, so the
    // creator's hold is again the only one afterwards.
    bool hold = i % 2 == 0;
    ASSERT_EQ(store::Open(name, Kind::kMemory, hold, &again), NO_ERROR);
    ASSERT_EQ(again, o);
    if (hold) store::Unhold(again);
    else store::Release(again);
  }
  EXPECT_EQ(store::MappedCount(), mapped);
  EXPECT_EQ(OpenDescriptors(), fds);
  Object* wrong = nullptr;
  // The name exists but as another kind, which is answered differently from a name that does not
  // exist.
  EXPECT_EQ(store::Open(name, Kind::kEvent, false, &wrong), ERROR_INVALID_HANDLE);
  store::Unhold(o);
  EXPECT_FALSE(Live(name));
  EXPECT_EQ(store::Open(name, Kind::kMemory, false, &o), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(store::HeapInUse(), heap) << "its memory went back to the heap";
}

TEST(StoreLifetime, AUseKeepsTheMemoryButNotTheObject) {
  std::string name = Unique("use");
  uint64_t heap = store::HeapInUse();
  Object* creator = nullptr;
  ASSERT_EQ(store::Create(name, Kind::kEvent, 16, {}, &creator), NO_ERROR);
  Object* use = nullptr;
  ASSERT_EQ(store::Open(name, Kind::kEvent, false, &use), NO_ERROR);
  // Ten characters and the closing zero make 11 bytes, within the 16 asked for.
  std::memcpy(store::Data(use), "still mine", 11);
  // The creator had the only hold. The open use does not count as one, so the name goes at once
  // while the bytes stay readable.
  store::Unhold(creator);
  EXPECT_FALSE(Live(name)) << "the last holder let go";
  Object* again = nullptr;
  EXPECT_EQ(store::Open(name, Kind::kEvent, false, &again), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(store::Create(name, Kind::kEvent, 16, {}, &again), NO_ERROR)
      << "the name is free again";
  EXPECT_NE(store::Data(again), store::Data(use)) << "not the memory still in use";
  EXPECT_STREQ(static_cast<char*>(store::Data(use)), "still mine");
  store::Unhold(again);
  // The old memory can return to the heap only here, when its last use ends, so the heap is
  // compared after this and not before.
  store::Release(use);
  EXPECT_EQ(store::HeapInUse(), heap);
}

// A child process opens the object and reports through a pipe; then it either ends
// normally or is killed.
pid_t ChildHolding(const std::string& name, int* ready_fd, bool create) {
  int p[2];
  if (pipe(p) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    // This is set again in each child, because a fork does not inherit the setting.
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that failed half way
    Object* o = nullptr;
    APIRET rc = create ? store::Create(name, Kind::kMemory, 64, {}, &o)
                       : store::Open(name, Kind::kMemory, true, &o);
    char c = rc == NO_ERROR ? 'y' : 'n';
    // The byte is sent only after the call has returned, so a parent that reads 'y' knows the hold
    // is in place.
    if (write(p[1], &c, 1) != 1) _exit(2);
    // Keeps the hold until a signal arrives. _exit is used so that the child does not run the exit
    // handlers it copied from the test program.
    pause();
    _exit(0);
  }
  // With the parent's copy of the write end closed, a child that dies before reporting gives end
  // of file, and ReadReady returns '?' instead of waiting forever.
  close(p[1]);
  *ready_fd = p[0];
  return pid;
}

// Takes one answer and closes the descriptor, so it can be called once for each pipe.
char ReadReady(int fd) {
  char c = 0;
  if (read(fd, &c, 1) != 1) c = '?';
  close(fd);
  return c;
}

TEST(StoreLifetime, LivesWhileAnotherProcessHoldsItAndNotAfterItIsKilled) {
  struct Case {
    const char* what;
    bool child_creates;  // the child is the holder the object records, else this process was
    bool weak_first;     // meet it first with a use (then it is known here), else afresh
  } cases[] = {{"held by the child, met afresh", false, false},
               {"held by the child, known here", false, true},
               {"made by the child, met afresh", true, false},
               {"made by the child, known here", true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The two flags become digits, so a row with false and true gets the stem "killed.01" and no
    // row meets another's object.
    std::string name = Unique(std::string("killed.") + char('0' + k.child_creates) +
                              char('0' + k.weak_first));
    Object* o = nullptr;
    if (!k.child_creates) {
      ASSERT_EQ(store::Create(name, Kind::kMemory, 64, {}, &o), NO_ERROR);
    }
    int ready;
    pid_t child = ChildHolding(name, &ready, k.child_creates);
    ASSERT_GT(child, 0);
    ASSERT_EQ(ReadReady(ready), 'y');
    // The parent lets go only after the child has reported. Earlier, there would be a moment with
    // no holder and the object would be freed.
    if (!k.child_creates) store::Unhold(o);
    EXPECT_TRUE(Live(name)) << "the child still holds it";
    if (k.weak_first) {
      ASSERT_EQ(store::Open(name, Kind::kMemory, false, &o), NO_ERROR);
      store::Release(o);
      ASSERT_EQ(store::Open(name, Kind::kMemory, false, &o), NO_ERROR) << "known now";
      store::Release(o);
    }
    // SIGKILL cannot be caught, so the child gets no chance to let go by itself.
    kill(child, SIGKILL);
    // kill only sends the signal. Waiting for the end makes sure that the kernel has closed the
    // child's files and dropped their locks before the name is tried.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(store::Open(name, Kind::kMemory, false, &o), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(store::Open(name, Kind::kMemory, true, &o), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Live(name));
  }
}

TEST(StoreLifetime, NameOfAKilledCreatorCanBeCreatedAgainAndSweepFrees) {
  std::string a = Unique("recreate"), b = Unique("swept");
  uint64_t heap = store::HeapInUse();
  for (const std::string& n : {a, b}) {
    int ready;
    pid_t child = ChildHolding(n, &ready, true);
    ASSERT_EQ(ReadReady(ready), 'y');
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  // Both creators are dead, yet their memory is still counted, because no call has come across
  // either name since.
  EXPECT_GT(store::HeapInUse(), heap) << "nobody has met them yet";
  Object* o = nullptr;
  EXPECT_EQ(store::Create(a, Kind::kMemory, 64, {}, &o), NO_ERROR);
  store::Unhold(o);
  // Name a was taken over by the Create above. Nobody asks for b again, so it is left for the
  // sweep to find.
  store::Sweep();
  EXPECT_EQ(store::HeapInUse(), heap);
}

TEST(StoreLifetime, AChildOfForkHoldsWhatItInherited) {
  // Neighbours and a gap, so the child takes its locks again as runs and alone.
  std::vector<std::string> names;
  std::vector<Object*> objs;
  for (int i = 0; i < 5; ++i) {
    names.push_back(Unique("fork." + std::to_string(i)));
    Object* o = nullptr;
    ASSERT_EQ(store::Create(names.back(), Kind::kMemory, 64, {}, &o), NO_ERROR);
    objs.push_back(o);
  }
  // Letting go of index 3 leaves 0, 1 and 2 side by side and 4 alone. Both vectors then lose the
  // same index to stay in step.
  store::Unhold(objs[3]);
  objs.erase(objs.begin() + 3);
  names.erase(names.begin() + 3);
  // p carries the child's ready byte to the parent, and q carries the parent's permission to go
  // on.
  int p[2], q[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(pipe(q), 0);
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    char c = 'y';
    // The child blocks on q until the parent has let go and checked the names, so during those
    // checks the child's holds are the only ones.
    if (write(p[1], &c, 1) != 1 || read(q[0], &c, 1) != 1) _exit(2);
    for (Object* o : objs) store::Unhold(o);  // the parent let go already
    _exit(0);
  }
  ASSERT_EQ(ReadReady(p[0]), 'y');
  for (Object* o : objs) store::Unhold(o);
  for (const std::string& n : names) EXPECT_TRUE(Live(n)) << n << ": the child holds it too";
  char c = 'y';
  ASSERT_EQ(write(q[1], &c, 1), 1);
  waitpid(child, nullptr, 0);
  for (const std::string& n : names) EXPECT_FALSE(Live(n)) << n;
  // ReadReady has closed p[0] already, so three ends are left.
  close(p[1]);
  close(q[0]);
  close(q[1]);
}

TEST(StoreRace, ProcessesCreatingOpeningAndLettingGoOfTheSameNames) {
  // Four processes make, open, use and let go of eight names at random. Whatever an open
  // finds is the object that name was made as (its data names it), and once all have ended
  // the heap is as it was: nothing freed twice, nothing lost.
  uint64_t heap = store::HeapInUse();
  const int kNames = 8, kProcs = 4, kRounds = 20000;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // Each process seeds from its own pid and so follows its own sequence of actions.
      unsigned seed = unsigned(getpid());
      std::vector<Object*> held;
      // A failed EXPECT in a child would not reach the parent's results, so mismatches are counted
      // here and reported as exit status 3.
      int bad = 0;
      for (int r = 0; r < kRounds; ++r) {
        int k = int(rand_r(&seed) % kNames);
        std::string name = Unique("race." + std::to_string(k));
        Object* o = nullptr;
        // One draw in four creates, two in four open and one in four lets go of a random hold.
        switch (rand_r(&seed) % 4) {
          case 0: {
            store::Init init;
            // A lambda without captures can be passed as a plain function, so the name travels
            // through ctx. The text is cut at 64 bytes, the size asked of Create.
            init.init = [](Object* made, void* ctx) {
              std::snprintf(static_cast<char*>(store::Data(made)), 64, "%s",
                            static_cast<std::string*>(ctx)->c_str());
            };
            init.ctx = &name;
            if (store::Create(name, Kind::kEvent, 64, init, &o) == NO_ERROR) held.push_back(o);
            break;
          }
          case 1:
          case 2:
            if (store::Open(name, Kind::kEvent, false, &o) == NO_ERROR) {
              // Its data was written before anyone could find it.
              if (name != static_cast<const char*>(store::Data(o))) ++bad;
              store::Release(o);
            }
            break;
          default:
            if (!held.empty()) {
              size_t i = rand_r(&seed) % held.size();
              store::Unhold(held[i]);
              held.erase(held.begin() + long(i));
            }
        }
      }
      // Drops whatever the random draws left held, so a child that ends normally leaves no holds
      // for others to clear up.
      for (Object* o : held) store::Unhold(o);
      _exit(bad == 0 ? 0 : 3);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal, as in a crash, fails WIFEXITED, and one that saw wrong data
    // fails the status check.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  for (int k = 0; k < kNames; ++k) EXPECT_FALSE(Live(Unique("race." + std::to_string(k))));
  EXPECT_EQ(store::HeapInUse(), heap);
}

TEST(StoreScale, AHundredThousandObjectsWithoutADescriptorOrMappingEach) {
  const int n = 100000;
  uint64_t heap = store::HeapInUse();
  size_t fds = OpenDescriptors(), maps = CountLines("/proc/self/maps");
  std::vector<Object*> objs(n);
  const Kind kinds[] = {Kind::kMemory, Kind::kEvent, Kind::kMutex};
  for (int i = 0; i < n; ++i) {
    std::string name = Unique("many." + std::to_string(i));
    // The kinds take turns. Every third object is memory of 4096 bytes and the others have 64, so
    // large and small chunks are mixed.
    ASSERT_EQ(store::Create(name, kinds[i % 3], i % 3 ? 64 : 4096, {}, &objs[i]), NO_ERROR)
        << i;
  }
  EXPECT_EQ(OpenDescriptors(), fds);
  // For 100000 objects this allows 1000 extra mappings, far below one for each.
  EXPECT_LE(CountLines("/proc/self/maps"), maps + n / 100)
      << "not a mapping each (the allocator may add a few)";
  // 997 is not a multiple of 3, so the 101 objects sampled cover all three kinds.
  for (int i = 0; i < n; i += 997) {
    Object* o = nullptr;
    std::string name = Unique("many." + std::to_string(i));
    ASSERT_EQ(store::Open(name, kinds[i % 3], false, &o), NO_ERROR);
    EXPECT_EQ(o, objs[i]);
    store::Release(o);
  }
  for (Object* o : objs) store::Unhold(o);
  EXPECT_EQ(store::HeapInUse(), heap);
}

// The system refuses a call the store needs while it makes an object: growing the file (a
// new segment to map, the file to lengthen), giving a page its memory, or the hold's lock.
// The caller hears a clean code, nothing half made stays behind, what lived before is
// untouched, and the same call works once the system gives again.
int g_refused = 0;  // calls the stand-in below refused
void* RefuseMmap(void*, size_t, int, int, int, off_t) {
  ++g_refused;
  errno = ENOMEM;
  return MAP_FAILED;
}
int RefuseFtruncate(int, off_t) {
  ++g_refused;
  errno = ENOSPC;
  return -1;
}
int RefuseFallocate(int fd, int mode, off_t at, off_t len) {
  // Punching a hole gives memory back, so it goes to the real call. Only requests for more memory
  // are refused.
  if (mode & FALLOC_FL_PUNCH_HOLE) return base::RealSys().fallocate(fd, mode, at, len);
  ++g_refused;
  errno = ENOSPC;
  return -1;
}
int RefuseHold(int fd, int cmd, struct flock* fl) {
  // A hold is a shared lock taken without waiting. Every other lock request, unlocking included,
  // still reaches the system.
  if (cmd != F_OFD_SETLK || fl->l_type != F_RDLCK) return base::RealSys().lock(fd, cmd, fl);
  ++g_refused;
  errno = ENOLCK;
  return -1;
}

TEST(StoreFaults, ACallTheSystemRefusesAnswersNoMemoryAndLosesNothing) {
  std::string kept_name = Unique("kept");
  Object* kept = nullptr;
  ASSERT_EQ(store::Create(kept_name, Kind::kMemory, 100, {}, &kept), NO_ERROR);
  std::memcpy(store::Data(kept), "kept", 5);
  // Read after the kept object is made, so its memory is part of the baseline in every row.
  uint64_t heap = store::HeapInUse();
  // A chunk as long as the file's next segment: only a new segment has room for it.
  auto next_segment = [] { return (uint64_t(32) << 20) << (store::MappedCount() - 1); };
  struct Case {
    const char* what;
    void (*refuse)(base::Syscalls&);
    Kind kind;
    bool grows;
  } cases[] = {
      // The mapping first: a refused ftruncate leaves the new segment mapped.
      {"mmap", [](base::Syscalls& t) { t.mmap = RefuseMmap; }, Kind::kMemory, true},
      {"ftruncate", [](base::Syscalls& t) { t.ftruncate = RefuseFtruncate; }, Kind::kMemory, true},
      {"fallocate", [](base::Syscalls& t) { t.fallocate = RefuseFallocate; }, Kind::kEvent, false},
      {"hold", [](base::Syscalls& t) { t.lock = RefuseHold; }, Kind::kEvent, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = Unique(std::string("refused.") + c.what);
    // The size doubles with each segment mapped: 32 MiB when the count is 1, 64 MiB when it is 2.
    // It is worked out once, so the retry asks for the same size as the refused call.
    uint64_t size = c.grows ? next_segment() : 64;
    // Sys() gives the live table by reference, so a copy is kept to put all of its entries back.
    base::Syscalls saved = base::Sys();
    c.refuse(base::Sys());
    g_refused = 0;
    Object* o = nullptr;
    APIRET rc = store::Create(name, c.kind, size, {}, &o);
    // Restored before the first check, so that the checks and the retry run on the real calls.
    base::Sys() = saved;
    EXPECT_EQ(rc, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_GT(g_refused, 0) << "the call was never made";
    EXPECT_EQ(store::HeapInUse(), heap) << "nothing half made stays";
    EXPECT_FALSE(Live(name));
    EXPECT_EQ(store::Open(name, c.kind, false, &o), ERROR_FILE_NOT_FOUND);
    Object* again = nullptr;
    ASSERT_EQ(store::Open(kept_name, Kind::kMemory, false, &again), NO_ERROR);
    EXPECT_EQ(again, kept);
    EXPECT_STREQ(static_cast<char*>(store::Data(again)), "kept");
    store::Release(again);
    // The system gives again: the same object is made (the file grows).
    ASSERT_EQ(store::Create(name, c.kind, size, {}, &o), NO_ERROR);
    EXPECT_TRUE(Live(name));
    store::Unhold(o);
    // Each row must end at the baseline, as the next one compares against the same number.
    EXPECT_EQ(store::HeapInUse(), heap);
  }
  store::Unhold(kept);
}

}  // namespace
