// Reading a text file line by line in large chunks, for RxRead and RxLineCount.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "lines_split.h"

namespace tv::lines {

class Reader {
 public:
  Reader();
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // False when the file cannot be opened, or cannot be read at all (a directory, say).
  bool Open(const char* name);

  // The number of lines ForEachLine would give, counted chunk by chunk: no line is held, so
  // the memory is one chunk whatever the file holds (a line of gigabytes, say).
  uint64_t CountLines();

  // Calls emit(line) for every line in order. The lines point into the reader's buffer:
  // before that buffer is reused, and once more after the last line, release() is called,
  // so the caller hands the lines on while they are still there. A read error ends the
  // file there; what was read so far still counts.
  template <class Emit, class Release>
  void ForEachLine(Emit&& emit, Release&& release) {
    size_t kept = 0;  // the start of a line that the next chunk continues
    while (true) {
      bool at_end = Fill(&kept);
      size_t used = Split(buffer_.data(), kept, at_end, emit);
      release();
      if (at_end) return;
      kept -= used;
      if (used && kept) std::memmove(buffer_.data(), buffer_.data() + used, kept);
    }
  }

 private:
  // Reads after the first *kept bytes of the buffer, growing it when a single line fills it.
  // True at the end of the file (or on a read error).
  bool Fill(size_t* kept);
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  size_t first_ = 0;   // bytes of the first read, which Open made
  bool first_pending_ = false;
  bool first_end_ = false;
};

}  // namespace tv::lines
