#include "lines_file.h"
#include "tv/files.h"

#include <cerrno>
#include <string>

#include "tv/files.h"

namespace tv::lines {

namespace {
constexpr size_t kChunk = size_t(1) << 20;
}


Reader::Reader() = default;

Reader::~Reader() {
  if (file_) std::fclose(file_);
}

bool Reader::Open(const char* name) {
  if (os2::OpenTextFile(name, &file_) != 0) return false;
  // The host opens a directory for reading; only the first read fails. The old platform
  // refused to open it, so a file that cannot be read at all counts as not opened.
  buffer_.resize(kChunk);
  first_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  // A read of a FIFO that a halt ended (EINTR) is no failure of the call: it answers what it
  // read, and the halt is raised at the next clause, as after any other call.
  if (first_ == 0 && std::ferror(file_) && errno != EINTR) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  first_pending_ = true;
  first_end_ = first_ < buffer_.size();
  return true;
}

uint64_t Reader::CountLines() {
  uint64_t count = 0;
  bool open_line = false;  // bytes after the last line feed seen so far
  size_t got = first_;
  first_pending_ = false;
  while (true) {
    const char* p = buffer_.data();
    const char* end = p + got;
    while (const void* lf = std::memchr(p, '\n', size_t(end - p))) {
      ++count;
      p = static_cast<const char*>(lf) + 1;
    }
    if (got) open_line = p < end;
    if (got < buffer_.size()) break;  // the end of the file, or a read error
    got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (got == 0) break;
  }
  return count + (open_line ? 1 : 0);
}

bool Reader::Fill(size_t* kept) {
  if (first_pending_) {
    first_pending_ = false;
    *kept = first_;
    return first_end_;
  }
  if (*kept == buffer_.size()) buffer_.resize(buffer_.size() * 2);  // one line fills it all
  size_t room = buffer_.size() - *kept;
  size_t got = std::fread(buffer_.data() + *kept, 1, room, file_);
  *kept += got;
  return got < room;
}

}  // namespace tv::lines
