// Named shared memory and the text cell that globals keep in it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "base/errors.h"
#include "base/syscalls.h"
#include "os2err.h"
#include "os2mem.h"
#include "store/store.h"
#include "tv/shared_text.h"

namespace {

// A namespace of this test program's own, so that the heap's figures are ours alone.
class RootEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/dev/shm/tv-shmem-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base_ = tmpl;
    store::SetRootForTesting(base_ + "/ns");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }

 private:
  std::string base_;
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new RootEnv);

constexpr ULONG kRW = PAG_COMMIT | PAG_READ | PAG_WRITE;

std::string MemName(const std::string& stem) {
  return "\\SHAREMEM\\TEST\\" + stem + "." + std::to_string(getpid());
}

TEST(ShmemNamed, AllocGetFree) {
  std::string name = MemName("basic");
  PVOID a = nullptr, b = nullptr, c = nullptr;
  EXPECT_EQ(DosGetNamedSharedMem(&b, name.c_str(), PAG_READ), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(DosAllocSharedMem(&a, name.c_str(), 4096, kRW), NO_ERROR);
  EXPECT_EQ(static_cast<char*>(a)[4095], 0) << "zero-filled";
  static_cast<char*>(a)[10] = 'x';
  EXPECT_EQ(DosAllocSharedMem(&c, name.c_str(), 4096, kRW), ERROR_ALREADY_EXISTS);
  ASSERT_EQ(DosGetNamedSharedMem(&b, name.c_str(), PAG_READ | PAG_WRITE), NO_ERROR);
  EXPECT_EQ(a, b) << "one mapping per object per process";
  EXPECT_EQ(DosFreeMem(b), NO_ERROR);
  EXPECT_EQ(static_cast<char*>(a)[10], 'x') << "still held by the first access";
  EXPECT_EQ(DosFreeMem(a), NO_ERROR);
  EXPECT_EQ(DosGetNamedSharedMem(&b, name.c_str(), PAG_READ), ERROR_FILE_NOT_FOUND)
      << "gone with its last access";
  EXPECT_EQ(DosFreeMem(a), ERROR_INVALID_ADDRESS);
  struct Bad {
    const char* name;
    APIRET rc;
  } bad[] = {{"\\SEM32\\X", ERROR_INVALID_NAME}, {"X", ERROR_INVALID_NAME},
             {"\\SHAREMEM\\", ERROR_INVALID_NAME}, {"\\sharemem\\", ERROR_INVALID_NAME}};
  for (const Bad& x : bad) EXPECT_EQ(DosAllocSharedMem(&a, x.name, 64, kRW), x.rc) << x.name;
  EXPECT_EQ(DosAllocSharedMem(&a, name.c_str(), 0, kRW), ERROR_INVALID_PARAMETER);
}

class ShmemText : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = MemName(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(DosAllocSharedMem(&base_, name_.c_str(), 4096, kRW), NO_ERROR);
    heap_ = store::HeapInUse();
  }
  void TearDown() override { DosFreeMem(base_); }
  uint64_t heap_ = 0;  // with the object made, before any value
  std::string name_;
  PVOID base_ = nullptr;
};

TEST_F(ShmemText, EveryLengthComesBackWhole) {
  std::string got = "sentinel";
  ASSERT_EQ(os2::SharedTextFetch(base_, &got), NO_ERROR);
  EXPECT_EQ(got, "") << "a new object holds the empty text";
  const size_t lengths[] = {0, 1, 223, 224, 225, 4095, 4096, 4097, 100000, 3 << 20, 7, 200000, 0};
  for (size_t n : lengths) {
    std::string v(n, char('a' + n % 26));
    if (n > 2) v[n / 2] = '\0';  // zero bytes are kept by the cell too
    ASSERT_EQ(os2::SharedTextStore(base_, v), NO_ERROR) << n;
    ASSERT_EQ(os2::SharedTextFetch(base_, &got), NO_ERROR) << n;
    EXPECT_EQ(got, v) << n;
    // Into a buffer: whole when it fits, else its length and ERROR_BUFFER_OVERFLOW.
    char buf[4096];
    size_t length = 1;
    APIRET rc = os2::SharedTextFetch(base_, buf, sizeof buf, &length);
    EXPECT_EQ(length, n);
    if (n <= sizeof buf) {
      EXPECT_EQ(rc, NO_ERROR) << n;
      EXPECT_EQ(std::string(buf, length), v) << n;
    } else {
      EXPECT_EQ(rc, ERROR_BUFFER_OVERFLOW) << n;
    }
  }
  EXPECT_EQ(store::HeapInUse(), heap_) << "a short value gives the long one's memory back";
}

TEST_F(ShmemText, AFailedStoreKeepsTheOldValue) {
  ASSERT_EQ(os2::SharedTextStore(base_, "old"), NO_ERROR);
  store::FailAllocationsForTesting(true);
  EXPECT_EQ(os2::SharedTextStore(base_, std::string(50000, 'n')), ERROR_NOT_ENOUGH_MEMORY);
  store::FailAllocationsForTesting(false);
  std::string got;
  os2::SharedTextFetch(base_, &got);
  EXPECT_EQ(got, "old");
}

TEST_F(ShmemText, AReaderNeverSeesATornValue) {
  // A child process stores values of one letter each, of that letter's length, while this
  // process reads: every read must be one letter repeated to that letter's length. Short
  // values are read without the cell's lock, long ones with it.
  struct Case {
    const char* what;
    size_t length[4];  // for a, b, c, d
  } cases[] = {{"short and long by turns", {200, 10000, 600, 12000}},
               {"short only", {200, 224, 17, 100}},
               {"mostly long", {600, 5000, 9000, 300}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(os2::SharedTextStore(base_, ""), NO_ERROR);
    pid_t child = fork();
    if (child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that failed half way
      PVOID b = nullptr;
      if (DosGetNamedSharedMem(&b, name_.c_str(), PAG_READ | PAG_WRITE) != NO_ERROR) _exit(2);
      for (int i = 0;; ++i) os2::SharedTextStore(b, std::string(k.length[i % 4], char('a' + i % 4)));
    }
    std::string got;
    for (int i = 0; i < 5000 && got.empty(); ++i) {  // until the writer has begun
      usleep(1000);
      ASSERT_EQ(os2::SharedTextFetch(base_, &got), NO_ERROR);
    }
    int checked = 0, bad = 0;
    for (int i = 0; i < 200000; ++i) {
      ASSERT_EQ(os2::SharedTextFetch(base_, &got), NO_ERROR);
      if (got.empty()) continue;
      char c = got[0];
      if (c < 'a' || c > 'd' || got.size() != k.length[c - 'a'] ||
          got.find_first_not_of(c) != std::string::npos)
        ++bad;
      ++checked;
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(bad, 0) << "of " << checked;
    // The writer was killed somewhere in a store: the value is still one whole value.
    ASSERT_EQ(os2::SharedTextFetch(base_, &got), NO_ERROR);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.find_first_not_of(got[0]), std::string::npos);
    EXPECT_EQ(got.size(), k.length[got[0] - 'a']);
    // And the cell's lock, which the writer may have died holding, is taken over.
    ASSERT_EQ(os2::SharedTextStore(base_, std::string(5000, 'z')), NO_ERROR);
    ASSERT_EQ(os2::SharedTextFetch(base_, &got), NO_ERROR);
    EXPECT_EQ(got, std::string(5000, 'z'));
  }
}

}  // namespace
