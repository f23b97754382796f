// The base of the layer: errno read by the kind of call that failed, and clock arithmetic
// at the carry into the next second.
#include <gtest/gtest.h>

#include <cerrno>

#include "base/errors.h"
#include "base/clock.h"

namespace {

using os2::Failed;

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
    EXPECT_EQ(c.want, os2::ErrorFromErrno(c.what, c.err))
        << "kind " << int(c.what) << ", errno " << c.err;
  EXPECT_EQ(os2::ErrorFromErrno(Failed::kFile, ENOENT), os2::ErrorFromErrno(ENOENT));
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
    struct timespec got = c.ms ? os2::PlusMs(c.from, c.ms) : os2::PlusNs(c.from, c.ns);
    EXPECT_EQ(c.want.tv_sec, got.tv_sec) << c.from.tv_sec << "." << c.from.tv_nsec;
    EXPECT_EQ(c.want.tv_nsec, got.tv_nsec) << c.from.tv_sec << "." << c.from.tv_nsec;
    EXPECT_TRUE(os2::Before(c.from, got));
    EXPECT_FALSE(os2::Before(got, got));
  }
}

}  // namespace
