// The floors for the lines and stems benchmark, and its data.
//   bench_lines_stems_floor gen <dir>    writes lines.txt, keys.txt and dump.txt
//   bench_lines_stems_floor floor <dir>  prints, in seconds, the same jobs done in plain C++
//                                        and what the interpreter's variable pool alone costs
//   bench_lines_stems_floor              both, on data in a temporary folder
// Printed lines are "name seconds" for bench/lines_stems.sh to put beside the REXX figures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "rexx.h"

namespace {

constexpr uint32_t kItems = 1000000;
constexpr uint32_t kChain = 4096;

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Generate(const std::string& dir) {
  std::mt19937_64 rng(20261230);
  const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ,.;-";
  std::uniform_int_distribution<int> letter(0, int(sizeof alphabet) - 2);
  std::uniform_int_distribution<int> length(40, 80);
  std::FILE* f = std::fopen((dir + "/lines.txt").c_str(), "wb");
  for (uint32_t i = 0; i < kItems; ++i) {
    int n = length(rng);
    for (int k = 0; k < n; ++k) std::fputc(alphabet[letter(rng)], f);
    std::fputc('\n', f);
  }
  std::fclose(f);
  f = std::fopen((dir + "/keys.txt").c_str(), "wb");
  for (uint32_t i = 0; i < kItems; ++i) {
    for (int k = 0; k < 16; ++k) std::fputc(alphabet[letter(rng) % 62], f);
    std::fputc('\n', f);
  }
  std::fclose(f);
  f = std::fopen((dir + "/dump.txt").c_str(), "wb");
  for (uint32_t i = 1; i <= 100000; ++i) std::fprintf(f, "V%u\n", i);
  std::fclose(f);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

void Report(const char* name, double seconds) { std::printf("%s %.3f\n", name, seconds); }

// What RxWrite does for a regular file: write the lines beside it, put the data on the disk,
// rename over the old file.
void WriteWhole(const std::string& path, const std::vector<std::string>& lines) {
  std::string temp = path + ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  for (const std::string& l : lines) {
    std::fwrite(l.data(), 1, l.size(), f);
    std::fputc('\n', f);
  }
  std::fflush(f);
  fdatasync(fileno(f));
  std::fclose(f);
  std::rename(temp.c_str(), path.c_str());
}

// One chain of requests for the items S.first ... S.(first + n - 1).
void Chain(std::vector<std::string>& names, std::vector<SHVBLOCK>& blocks, uint32_t first,
           uint32_t n, UCHAR code, std::string* value) {
  for (uint32_t i = 0; i < n; ++i) {
    names[i] = "S." + std::to_string(first + i);
    SHVBLOCK& b = blocks[i];
    b = SHVBLOCK{};
    b.shvnext = i + 1 < n ? &blocks[i + 1] : nullptr;
    b.shvcode = code;
    b.shvname.strptr = names[i].data();
    b.shvname.strlength = b.shvnamelen = names[i].size();
    if (value) {
      b.shvvalue.strptr = value->data();
      b.shvvalue.strlength = b.shvvaluelen = value->size();
    }
  }
  RexxVariablePool(blocks.data());
}

// The variable pool alone: 10^6 items set in chains, fetched in chains, and scanned, from
// inside an external function of a running program.
APIRET APIENTRY PoolFloor(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
  std::vector<std::string> names(kChain);
  std::vector<SHVBLOCK> blocks(kChain);
  std::string value(60, 'v');
  double t = Now();
  for (uint32_t first = 1; first <= kItems; first += kChain)
    Chain(names, blocks, first, std::min(kChain, kItems - first + 1), RXSHV_SYSET, &value);
  Report("pool.set", Now() - t);
  t = Now();
  for (uint32_t first = 1; first <= kItems; first += kChain) {
    uint32_t n = std::min(kChain, kItems - first + 1);
    Chain(names, blocks, first, n, RXSHV_SYFET, nullptr);
    for (uint32_t i = 0; i < n; ++i) RexxFreeMemory(blocks[i].shvvalue.strptr);
  }
  Report("pool.fetch", Now() - t);
  t = Now();
  uint32_t seen = 0;
  while (true) {
    SHVBLOCK b{};
    b.shvcode = RXSHV_NEXTV;
    RexxVariablePool(&b);
    if (b.shvret & RXSHV_LVAR) break;
    RexxFreeMemory(b.shvname.strptr);
    RexxFreeMemory(b.shvvalue.strptr);
    ++seen;
  }
  Report("pool.scan", Now() - t);
  result->strlength = 0;
  return 0;
}

void Floor(const std::string& dir) {
  std::vector<std::string> keys = ReadLines(dir + "/keys.txt");
  double t = Now();
  std::sort(keys.begin(), keys.end());
  Report("cpp.sort", Now() - t);
  keys = ReadLines(dir + "/keys.txt");
  t = Now();
  std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    return a.compare(4, 8, b, 4, 8) < 0;
  });
  Report("cpp.sortcols", Now() - t);

  t = Now();
  std::vector<std::string> lines = ReadLines(dir + "/lines.txt");
  Report("cpp.read", Now() - t);
  t = Now();
  WriteWhole(dir + "/out.floor.txt", lines);
  Report("cpp.write", Now() - t);
  {
    // 300 items of 1 MB, as the writebig job writes them.
    std::vector<std::string> big(300, std::string(size_t(1) << 20, 'b'));
    t = Now();
    WriteWhole(dir + "/out.floor.txt", big);
    Report("cpp.writebig", Now() - t);
  }
  t = Now();
  std::vector<std::string> copy = lines;
  Report("cpp.copy", Now() - t);

  RexxRegisterFunctionExe("POOLFLOOR", PoolFloor);
  const char program[] = "call PoolFloor\n";
  RXSTRING instore[2] = {};
  instore[0].strptr = const_cast<char*>(program);
  instore[0].strlength = sizeof program - 1;
  RXSTRING result = {};
  SHORT rc = 0;
  RexxStart(0, nullptr, "poolfloor", instore, nullptr, RXCOMMAND, nullptr, &rc, &result);
  if (result.strptr) RexxFreeMemory(result.strptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    // Run alone (as bench/run.sh does): the floors on fresh data in a folder of its own.
    char dir[] = "/tmp/tv-lines-stems-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    Generate(dir);
    Floor(dir);
    std::filesystem::remove_all(dir);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s gen|floor <dir>\n", argv[0]);
    return 2;
  }
  if (std::strcmp(argv[1], "gen") == 0)
    Generate(argv[2]);
  else
    Floor(argv[2]);
  return 0;
}
