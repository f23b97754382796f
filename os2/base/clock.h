// Arithmetic on the kernel's clock readings, for waits that run against a deadline.
#pragma once

#include <time.h>

#include <cstdint>

namespace base {

constexpr long kNanosPerSecond = 1000000000L;

// t moved on by ms milliseconds (ms >= 0).
inline struct timespec PlusMs(struct timespec t, int64_t ms) {
  t.tv_sec += time_t(ms / 1000);
  t.tv_nsec += long(ms % 1000) * 1000000L;
  if (t.tv_nsec >= kNanosPerSecond) {
    t.tv_sec += 1;
    t.tv_nsec -= kNanosPerSecond;
  }
  return t;
}

// t moved on by ns nanoseconds (ns >= 0).
inline struct timespec PlusNs(struct timespec t, int64_t ns) {
  t.tv_sec += time_t(ns / kNanosPerSecond);
  t.tv_nsec += long(ns % kNanosPerSecond);
  if (t.tv_nsec >= kNanosPerSecond) {
    t.tv_sec += 1;
    t.tv_nsec -= kNanosPerSecond;
  }
  return t;
}

inline bool Before(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A relative limit of ms milliseconds (ms >= 0), as futex and nanosleep take it.
inline struct timespec MsSpan(int64_t ms) {
  return {time_t(ms / 1000), long(ms % 1000) * 1000000L};
}

// The monotonic clock in nanoseconds.
inline int64_t MonotonicNs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

}  // namespace base
