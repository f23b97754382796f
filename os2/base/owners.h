// Small owners for what the C library hands out, so that an early return or an exception
// (running out of memory halfway through a listing, say) never leaks it.
#pragma once

#include <dirent.h>

#include <cstdlib>
#include <memory>

namespace base {

struct CloseDir {
  void operator()(DIR* d) const { closedir(d); }
};
// An open directory listing (opendir), closed when it goes.
using DirPtr = std::unique_ptr<DIR, CloseDir>;

struct FreeBlock {
  void operator()(void* p) const { std::free(p); }
};
// A text the C library allocated for us (realpath, getcwd, ...), freed when it goes.
using CText = std::unique_ptr<char, FreeBlock>;

}  // namespace base
