// The base of the layer: errno read by the kind of call that failed, clock arithmetic at the
// carry into the next second, and the handle table every kind of handle comes from.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <tuple>
#include <vector>

#include "base/errors.h"
#include "base/clock.h"
#include "base/handles.h"

namespace {

using base::Failed;

TEST(Errors, OneErrnoAnswersForTheKindOfCall) {
  struct Case {
    Failed what;
    int err;
    APIRET want;
  } cases[] = {
      // EAGAIN: a thread limit only for thread creation.
      {Failed::kThread, EAGAIN, ERROR_MAX_THRDS_REACHED},
      {Failed::kLock, EAGAIN, ERROR_SHARING_VIOLATION},
      {Failed::kMap, EAGAIN, ERROR_NOT_ENOUGH_MEMORY},
      {Failed::kFile, EAGAIN, ERROR_SHARING_VIOLATION},
      // ELOOP: too many links on a path, but a planted link where none was to be followed.
      {Failed::kFile, ELOOP, ERROR_PATH_NOT_FOUND},
      {Failed::kNoFollow, ELOOP, ERROR_ACCESS_DENIED},
      {Failed::kNoFollow, ENOENT, ERROR_FILE_NOT_FOUND},
      // EPERM: no access to a file, but a process that is not ours to signal.
      {Failed::kFile, EPERM, ERROR_ACCESS_DENIED},
      {Failed::kSignal, EPERM, ERROR_NOT_DESCENDANT},
      {Failed::kSignal, ESRCH, ERROR_INVALID_PROCID},
      {Failed::kSignal, EINVAL, ERROR_INVALID_PARAMETER},
      {Failed::kThread, ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      // EFBIG: a file too large, but no memory for a file whose pages are memory.
      {Failed::kFile, EFBIG, ERROR_INVALID_PARAMETER},
      {Failed::kMemFile, EFBIG, ERROR_NOT_ENOUGH_MEMORY},
      {Failed::kMemFile, ENOSPC, ERROR_NOT_ENOUGH_MEMORY},
      {Failed::kLock, ENOLCK, ERROR_NOT_ENOUGH_MEMORY},  // the system's lock table is full
      {Failed::kNoFollow, ENOTDIR, ERROR_ACCESS_DENIED},  // a file where a folder should be
      {Failed::kFile, 0, NO_ERROR},
      {Failed::kFile, EXDEV, ERROR_INVALID_PARAMETER},  // no better match
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, base::ErrorFromErrno(c.what, c.err))
        << "kind " << int(c.what) << ", errno " << c.err;
  EXPECT_EQ(base::ErrorFromErrno(Failed::kFile, ENOENT), base::ErrorFromErrno(ENOENT));
}

TEST(Clock, AdditionsCarryIntoTheNextSecond) {
  struct Case {
    struct timespec from;
    int64_t ms, ns;
    struct timespec want;
  } cases[] = {
      {{5, 999999999}, 0, 1, {6, 0}},
      {{5, 999000000}, 1, 0, {6, 0}},
      {{5, 500000000}, 2750, 0, {8, 250000000}},
      {{5, 0}, 0, 3000000001, {8, 1}},
  };
  for (const Case& c : cases) {
    struct timespec got = c.ms ? base::PlusMs(c.from, c.ms) : base::PlusNs(c.from, c.ns);
    EXPECT_EQ(c.want.tv_sec, got.tv_sec) << c.from.tv_sec << "." << c.from.tv_nsec;
    EXPECT_EQ(c.want.tv_nsec, got.tv_nsec) << c.from.tv_sec << "." << c.from.tv_nsec;
    EXPECT_TRUE(base::Before(c.from, got));
    EXPECT_FALSE(base::Before(got, got));
  }
}

// Every kind's table with one live record in the same slot and generation: a handle is found
// by its own kind's table alone, so a handle passed as another kind is refused even where
// the other table has a record at that very place.
TEST(Handles, AHandleOfOneKindIsNoHandleOfAnother) {
  using K = base::HandleKind;
  std::tuple<base::HandleTable<int, K::kWindow>, base::HandleTable<int, K::kSpace>,
             base::HandleTable<int, K::kDevice>, base::HandleTable<int, K::kBitmap>,
             base::HandleTable<int, K::kPointer>, base::HandleTable<int, K::kAccelTable>,
             base::HandleTable<int, K::kModule>, base::HandleTable<int, K::kPrintJob>,
             base::HandleTable<int, K::kEvent>, base::HandleTable<int, K::kMutex>>
      tables;
  // What scripts and the window layer tell apart by the top bit: our windows and the
  // semaphores (read back above 2^31) have it, the rest not.
  const bool top_bit[] = {true, false, false, false, false, false, false, false, true, true};
  std::vector<uint32_t> handles;
  std::apply([&](auto&... t) { (handles.push_back(t.Add(std::make_shared<int>(7))), ...); },
             tables);
  for (size_t i = 0; i < handles.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((handles[i] & 0x80000000u) != 0, top_bit[i]);
    EXPECT_EQ(handles[i] & 0xFFFFFu, handles[0] & 0xFFFFFu) << "all in slot 1";
    std::vector<bool> found;
    std::apply([&](auto&... t) { (found.push_back(t.Get(handles[i]) != nullptr), ...); }, tables);
    for (size_t j = 0; j < found.size(); ++j) EXPECT_EQ(found[j], i == j) << "table " << j;
  }
}

// A handle ended stays refused while its slot is used again and again, one handle made and
// ended at a time (a script that creates and destroys a semaphore in a loop), and a made-up
// number near a live handle names nothing.
TEST(Handles, AnEndedHandleStaysRefused) {
  base::HandleTable<int, base::HandleKind::kEvent, base::NoLock> t;
  uint32_t live = t.Add(std::make_shared<int>(1));
  uint32_t gone = t.Add(std::make_shared<int>(2));
  ASSERT_NE(t.Remove(gone), nullptr);
  EXPECT_EQ(t.Remove(gone), nullptr) << "ended twice";
  for (int i = 0; i < 100000; ++i) {
    uint32_t h = t.Add(std::make_shared<int>(i));
    ASSERT_NE(h, gone) << "after " << i;
    ASSERT_NE(t.Remove(h), nullptr);
    ASSERT_EQ(t.Get(gone), nullptr) << "after " << i;
  }
  for (uint32_t made_up : {0u, 1u, live + 1, live ^ 0x00100000u, live ^ 0x10000000u, 0xFFFFFFFFu})
    EXPECT_EQ(t.Get(made_up), nullptr) << std::hex << made_up;
  ASSERT_NE(t.Get(live), nullptr);
  EXPECT_EQ(*t.Get(live), 1);
  EXPECT_EQ(t.Live(), 1u);
}

}  // namespace
