#include "lines_file.h"
#include "tv/files.h"

#include <string>


namespace tv::lines {

namespace {
constexpr size_t kChunk = size_t(1) << 20;
}

std::FILE* OpenFile(const char* name, const char* mode) {
  std::string host;
  if (os2::HostPath(name, &host) != 0 || host.empty()) return nullptr;
  return std::fopen(host.c_str(), mode);
}

Reader::Reader() = default;

Reader::~Reader() {
  if (file_) std::fclose(file_);
}

bool Reader::Open(const char* name) {
  file_ = OpenFile(name, "rb");
  if (!file_) return false;
  // The host opens a directory for reading; only the first read fails. The old platform
  // refused to open it, so a file that cannot be read at all counts as not opened.
  buffer_.resize(kChunk);
  first_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (first_ == 0 && std::ferror(file_)) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  first_pending_ = true;
  first_end_ = first_ < buffer_.size();
  return true;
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
