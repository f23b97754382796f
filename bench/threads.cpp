// Sub-procedure threads: the time from RxThread to the sub-procedure's first statement, and
// 1,000 sub-procedures started and then joined. regutil has no threads, so there is no peer.
//
// The floor does the same work without the package: a plain thread that runs RexxStart on
// the very file the sub-procedure runs, with the same arguments. Its first statement reads
// the clock the same way (time('L'), which is gettimeofday), so both latencies are measured
// alike. The REXX driver starts and waits for floor threads as it does for sub-procedures
// (a call, then polls with 1 ms naps), and runs ours and the floor in turns in one process,
// so both see the same machine and the same state of the memory allocator.
//
// Run by bench/run.sh (LD_LIBRARY_PATH must reach libTolvanes.so).
#define INCL_RXFUNC
#include <rexxsaa.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A floor thread: RexxStart of a file with the given arguments. Detached, as sub-procedure
// threads are, so that its stack goes back to the C library's cache when it ends.
struct Floor {
  std::string file;
  std::vector<std::string> args;
  std::atomic<bool> done{false};
};
std::vector<std::unique_ptr<Floor>> g_floors;

void* RunFloor(void* p) {
  auto* f = static_cast<Floor*>(p);
  std::vector<RXSTRING> args(f->args.size());
  for (size_t i = 0; i < args.size(); ++i)
    MAKERXSTRING(args[i], f->args[i].data(), f->args[i].size());
  char buf[256];
  RXSTRING result;
  MAKERXSTRING(result, buf, sizeof buf);
  SHORT rc;
  RexxStart(LONG(args.size()), args.empty() ? nullptr : args.data(), f->file.c_str(), nullptr,
            "CMD", RXSUBROUTINE, nullptr, &rc, &result);
  if (result.strptr && result.strptr != buf) RexxFreeMemory(result.strptr);
  f->done.store(true, std::memory_order_release);
  return nullptr;
}

// The time of day as time('L') gives it: hh:mm:ss.uuuuuu.
std::string TimeL() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  tm local;
  localtime_r(&tv.tv_sec, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%06ld", local.tm_hour, local.tm_min,
                local.tm_sec, long(tv.tv_usec));
  return text;
}

void SetResult(PRXSTRING result, const std::string& text) {
  std::memcpy(result->strptr, text.data(), text.size());  // Regina's buffer holds 256
  result->strlength = text.size();
}

std::string Arg(const RXSTRING& a) { return std::string(a.strptr, a.strlength); }

// FloorStart(name [, tag]): a thread running SUBPROCS/NAME. With a tag its arguments are
// the time of day, read just before the thread is created, and the tag: what the driver
// gives RxThread. Answers a handle for FloorDone.
APIRET APIENTRY FloorStart(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc < 1 || argc > 2) return 40;
  auto f = std::make_unique<Floor>();
  f->file = "SUBPROCS/" + Arg(argv[0]);
  if (argc == 2) f->args = {TimeL(), Arg(argv[1])};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  int err = pthread_create(&thread, &attr, RunFloor, f.get());
  pthread_attr_destroy(&attr);
  if (err != 0) return 40;
  g_floors.push_back(std::move(f));
  SetResult(result, std::to_string(g_floors.size() - 1));
  return 0;
}

// FloorDone(handle): 1 once that thread's program has ended, else 0.
APIRET APIENTRY FloorDone(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc != 1) return 40;
  const Floor& f = *g_floors.at(std::stoul(Arg(argv[0])));
  SetResult(result, f.done.load(std::memory_order_acquire) ? "1" : "0");
  return 0;
}

void Write(const char* path, const char* text) {
  std::ofstream(path) << text;
}

// Latencies in turns (ours, then the floor), then the batches in turns. Answers the
// medians: ours' latency, the floor's, ours' batch, the floor's (seconds).
const char* kDriver = R"(
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
parse arg n m rounds
do i = 1 to n
  tid = RxThread('lat', time('L'), 'o'i)
  call WaitEnd tid
  ours.i = Result('o'i)
  h = FloorStart('LAT', 'f'i)
  call WaitFloor h
  floor.i = Result('f'i)
end
do r = 1 to rounds
  call time 'R'
  do i = 1 to m
    ids.i = RxThread('empty')
  end
  do i = 1 to m
    call WaitEnd ids.i
  end
  obatch.r = time('R')
  do i = 1 to m
    ids.i = FloorStart('EMPTY')
  end
  do i = 1 to m
    call WaitFloor ids.i
  end
  fbatch.r = time('R')
end
return Median('ours.', n) Median('floor.', n) Median('obatch.', rounds),
  Median('fbatch.', rounds)

WaitEnd: procedure
  parse arg tid
  do while RxResumeThread(tid) \= 'Invalid thread id'
    call RxNap 1
  end
  return

WaitFloor: procedure
  parse arg h
  do while \FloorDone(h)
    call RxNap 1
  end
  return

Result: procedure
  parse arg tag
  v = linein('lat.'tag)
  call stream 'lat.'tag, 'c', 'close'
  return v

Median: procedure expose ours. floor. obatch. fbatch.
  parse arg stem, k
  do i = 1 to k
    a.i = value(stem || i)
  end
  do i = 1 to k
    do j = i + 1 to k
      if a.j < a.i then parse value a.i a.j with a.j a.i
    end
  end
  h = k % 2 + 1
  return a.h
)";

// The sub-procedure and the floor's program: the first statement reads the clock.
const char* kLat = R"(t1 = time('L')
numeric digits 15
parse arg t0, tag
call lineout 'lat.'tag, Secs(t1) - Secs(t0)
call lineout 'lat.'tag
return
Secs: parse arg h ':' m ':' s
return h * 3600 + m * 60 + s
)";

}  // namespace

int main() {
  const int kLatencyRuns = 200, kBatch = 1000, kRounds = 3;
  char dir[] = "/tmp/tv-bench-threads.XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  std::system("mkdir -p SUBPROCS");
  Write("SUBPROCS/LAT", kLat);
  Write("SUBPROCS/EMPTY", "return\n");
  RexxRegisterFunctionExe("FLOORSTART", reinterpret_cast<RexxFunctionHandler*>(FloorStart));
  RexxRegisterFunctionExe("FLOORDONE", reinterpret_cast<RexxFunctionHandler*>(FloorDone));

  RXSTRING instore[2];
  MAKERXSTRING(instore[0], const_cast<char*>(kDriver), strlen(kDriver));
  MAKERXSTRING(instore[1], nullptr, 0);
  std::string args = std::to_string(kLatencyRuns) + " " + std::to_string(kBatch) + " " +
                     std::to_string(kRounds);
  RXSTRING arg;
  MAKERXSTRING(arg, args.data(), args.size());
  RXSTRING result;
  MAKERXSTRING(result, nullptr, 0);
  SHORT rc;
  RexxStart(1, &arg, "DRIVER", instore, "CMD", RXCOMMAND, nullptr, &rc, &result);
  double ours = 0, floor = 0, ours_batch = 0, floor_batch = 0;
  if (result.strptr) {
    std::sscanf(std::string(result.strptr, result.strlength).c_str(), "%lf %lf %lf %lf", &ours,
                &floor, &ours_batch, &floor_batch);
    RexxFreeMemory(result.strptr);
  }
  if (instore[1].strptr) RexxFreeMemory(instore[1].strptr);
  std::system(("rm -rf " + std::string(dir)).c_str());
  if (ours_batch == 0 || floor == 0 || floor_batch == 0) {
    std::printf("ours did not run (is libTolvanes.so on LD_LIBRARY_PATH?)\n");
    return 1;
  }

  std::printf("%-44s %10s %10s %8s\n", "sub-procedure threads", "ours", "floor", "ratio");
  std::printf("%-44s %8.0f us %8.0f us %8.2f\n", "RxThread to first statement (median of 200)",
              ours * 1e6, floor * 1e6, ours / floor);
  std::printf("%-44s %8.0f ms %8.0f ms %8.2f\n", "1,000 started, then joined (median of 3)",
              ours_batch * 1e3, floor_batch * 1e3, ours_batch / floor_batch);
  std::printf("peer: none (regutil starts no threads)\n");
  return 0;
}
