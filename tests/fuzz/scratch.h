// A scratch folder for the targets that look at files, so a run only ever meets what it made:
// a fresh folder of the temporary directory (resolved), with a HOME of its own whose drive
// table (home/.config/tolvanes/drives) starts empty, removed when the program ends.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "fuzz.h"

namespace tv_fuzz {

inline std::string& ScratchTop() {
  static std::string top;
  return top;
}

inline void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchTop(), ignored);
}

// Makes the folder once, with the given folders and empty files below it (paths relative
// to it), and answers its path.
inline const std::string& ScratchHome(const char* tag, std::initializer_list<const char*> folders,
                                      std::initializer_list<const char*> files) {
  std::string& top = ScratchTop();
  if (!top.empty()) return top;
  std::string tmpl = (std::filesystem::temp_directory_path() / tag).string() + "-XXXXXX";
  TV_FUZZ_CHECK(mkdtemp(tmpl.data()) != nullptr);
  char* real = realpath(tmpl.c_str(), nullptr);
  TV_FUZZ_CHECK(real != nullptr);
  top = real;
  std::free(real);
  std::atexit(RemoveScratch);
  std::filesystem::create_directories(top + "/home/.config/tolvanes/drives");
  for (const char* d : folders) std::filesystem::create_directories(top + "/" + d);
  for (const char* f : files)
    if (std::FILE* file = std::fopen((top + "/" + f).c_str(), "w")) std::fclose(file);
  setenv("HOME", (top + "/home").c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  return top;
}

}  // namespace tv_fuzz
