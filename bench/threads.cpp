// Sub-procedure threads: the time from RxThread to the sub-procedure's first statement, and
// 1,000 sub-procedures started and then joined. The floor is a plain thread running
// RexxStart on a program of one statement. regutil has no threads, so there is no peer.
//
// Run by bench/run.sh (LD_LIBRARY_PATH must reach libTolvanes.so). Ours runs as a REXX
// program on this process's main thread, the way regina itself runs a script.
#define INCL_RXFUNC
#include <rexxsaa.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

thread_local Clock::time_point t_mark;

APIRET APIENTRY Mark(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
  t_mark = Clock::now();
  result->strlength = 0;
  return 0;
}

void RunInStore(const char* source) {
  RXSTRING instore[2];
  MAKERXSTRING(instore[0], const_cast<char*>(source), strlen(source));
  MAKERXSTRING(instore[1], nullptr, 0);
  RXSTRING result;
  char buf[256];
  MAKERXSTRING(result, buf, sizeof buf);
  SHORT rc;
  RexxStart(0, nullptr, "FLOOR", instore, "CMD", RXSUBROUTINE, nullptr, &rc, &result);
  if (result.strptr && result.strptr != buf) RexxFreeMemory(result.strptr);
  if (instore[1].strptr) RexxFreeMemory(instore[1].strptr);
}

void* FirstStatement(void* out) {
  RexxRegisterFunctionExe("MARK", reinterpret_cast<RexxFunctionHandler*>(Mark));
  RunInStore("call mark");
  *static_cast<Clock::time_point*>(out) = t_mark;
  return nullptr;
}

void* Empty(void*) {
  RunInStore("return");
  return nullptr;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Write(const char* path, const char* text) {
  std::ofstream(path) << text;
}

const char* kDriver = R"(
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
parse arg n m
lat. = ''
do i = 1 to n
  tid = RxThread('lat', time('L'), i)
  call WaitEnd tid
  lat.i = linein('lat.'i)
  call stream 'lat.'i, 'c', 'close'
end
call time 'R'
do i = 1 to m
  ids.i = RxThread('empty')
end
do i = 1 to m
  call WaitEnd ids.i
end
total = time('E')
/* the median latency, in seconds */
do i = 1 to n
  do j = i + 1 to n
    if lat.j < lat.i then parse value lat.i lat.j with lat.j lat.i
  end
end
h = n % 2 + 1
return lat.h total

WaitEnd: procedure
  parse arg tid
  do while RxResumeThread(tid) \= 'Invalid thread id'
    call RxNap 1
  end
  return
)";

const char* kLat = R"(numeric digits 15
parse arg t0, i
t1 = time('L')
call lineout 'lat.'i, Secs(t1) - Secs(t0)
call lineout 'lat.'i
return
Secs: parse arg h ':' m ':' s
return h * 3600 + m * 60 + s
)";

}  // namespace

int main() {
  const int kLatencyRuns = 200, kBatch = 1000;
  char dir[] = "/tmp/tv-bench-threads.XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  std::system("mkdir -p SUBPROCS");
  Write("SUBPROCS/LAT", kLat);
  Write("SUBPROCS/EMPTY", "return\n");

  // Floor: a thread, RexxStart of one statement.
  std::vector<double> floor_lat;
  for (int i = 0; i < kLatencyRuns; ++i) {
    Clock::time_point first;
    auto t0 = Clock::now();
    pthread_t t;
    pthread_create(&t, nullptr, FirstStatement, &first);
    pthread_join(t, nullptr);
    floor_lat.push_back(std::chrono::duration<double>(first - t0).count());
  }
  auto b0 = Clock::now();
  std::vector<pthread_t> threads(kBatch);
  for (auto& t : threads) pthread_create(&t, nullptr, Empty, nullptr);
  for (auto& t : threads) pthread_join(t, nullptr);
  double floor_batch = std::chrono::duration<double>(Clock::now() - b0).count();

  // Ours: RxThread from a REXX program.
  RXSTRING instore[2];
  MAKERXSTRING(instore[0], const_cast<char*>(kDriver), strlen(kDriver));
  MAKERXSTRING(instore[1], nullptr, 0);
  std::string args = std::to_string(kLatencyRuns) + " " + std::to_string(kBatch);
  RXSTRING arg;
  MAKERXSTRING(arg, args.data(), args.size());
  RXSTRING result;
  MAKERXSTRING(result, nullptr, 0);
  SHORT rc;
  RexxStart(1, &arg, "DRIVER", instore, "CMD", RXCOMMAND, nullptr, &rc, &result);
  double our_lat = 0, our_batch = 0;
  if (result.strptr) {
    std::sscanf(std::string(result.strptr, result.strlength).c_str(), "%lf %lf", &our_lat,
                &our_batch);
    RexxFreeMemory(result.strptr);
  }
  if (instore[1].strptr) RexxFreeMemory(instore[1].strptr);
  std::system(("rm -rf " + std::string(dir)).c_str());
  if (our_batch == 0) {
    std::printf("ours did not run (is libTolvanes.so on LD_LIBRARY_PATH?)\n");
    return 1;
  }

  double fl = Median(floor_lat);
  std::printf("%-44s %10s %10s %8s\n", "sub-procedure threads", "ours", "floor", "ratio");
  std::printf("%-44s %8.0f us %8.0f us %8.2f\n", "RxThread to first statement (median of 200)",
              our_lat * 1e6, fl * 1e6, our_lat / fl);
  std::printf("%-44s %8.0f ms %8.0f ms %8.2f\n", "1,000 started, then joined", our_batch * 1e3,
              floor_batch * 1e3, our_batch / floor_batch);
  std::printf("peer: none (regutil starts no threads)\n");
  return 0;
}
