// A file written whole or not at all (the layer's own service; the old platform had none).
//
// Writing a list or a stem to a file must never leave the old file emptied or torn when the
// writer fails or is killed part way. A regular file is therefore written beside itself, in
// the same folder, under a temporary name, given the old file's mode and owner, flushed to
// disk, and renamed over the old one only once every byte is there; through a symbolic link
// the link's target is replaced. What is not a regular file (a FIFO, a device) is written
// straight away, since it cannot be replaced.
#pragma once

#include <cstddef>
#include <string>

#include "os2def.h"

namespace os2 {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // an uncommitted file is removed; the old one stays as it was
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Opens for writing the file an old-style or host name names (drive letters and all).
  // NO_ERROR, or the old platform's code for a name that cannot be mapped or a folder that
  // cannot be written.
  APIRET Open(const char* name);
  // Buffered; a failure is kept and answered again by Commit.
  APIRET Write(const void* data, size_t size);
  // Writes what is buffered and puts the new content in place. NO_ERROR only when the whole
  // file reached its place.
  APIRET Commit();

 private:
  APIRET Flush();
  int fd_ = -1;
  bool direct_ = false;   // not a regular file: written in place
  std::string target_;    // the path that gets the new content
  std::string temp_;      // the temporary beside it, while not committed
  std::string buffer_;
  APIRET error_ = 0;
};

}  // namespace os2
