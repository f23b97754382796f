// Runs every file of the folders (or the files) named on the command line through a fuzz
// target once, so the ordinary builds replay each target's seed corpus without libFuzzer.
// Fails when a folder holds no input at all, so a corpus that went missing is noticed.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz.h"

namespace fs = std::filesystem;

static void Run(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    std::exit(1);
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::printf("%s (%zu bytes)\n", file.c_str(), bytes.size());
  std::fflush(stdout);
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

int main(int argc, char** argv) {
  // Targets may change the current directory, so every input is named absolutely first.
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) inputs.push_back(fs::absolute(argv[i]));
  size_t runs = 0;
  for (const fs::path& p : inputs) {
    if (fs::is_directory(p)) {
      std::vector<fs::path> files;
      for (const auto& e : fs::directory_iterator(p))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const auto& f : files) Run(f), ++runs;
    } else if (fs::is_regular_file(p)) {
      Run(p), ++runs;
    } else {
      std::fprintf(stderr, "no such input: %s\n", p.c_str());
      return 1;
    }
  }
  if (runs == 0) {
    std::fprintf(stderr, "no inputs replayed\n");
    return 1;
  }
  std::printf("%zu inputs replayed\n", runs);
  return 0;
}
