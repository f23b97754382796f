#include "store/internal.h"

#include <sys/mman.h>

#include <cstdlib>
#include <memory>

#include "base/syscalls.h"

namespace store {

// ---------------------------------------------------------------- this process's state

std::mutex State::mu;

State& S() {
  static State* s = [] {
    State* st = new State();  // never destroyed: objects may be released at exit
    std::atexit(LeaveAtExit);
    pthread_atfork(ForkPrepare, ForkParent, ForkChild);
    return st;
  }();
  return *s;
}

// Maps the segments of the file below size that this process has not mapped yet (the
// process's lock held). Each segment is a mapping of its own, so one that is new never moves
// what callers already point into.
bool MapUpTo(State& s, uint64_t size) {
  while (s.mapped < size) {
    int k = SegmentOf(s.mapped);
    if (k >= kSegments) return false;
    void* p = base::Sys().mmap(nullptr, SegmentEnd(k) - SegmentStart(k), PROT_READ | PROT_WRITE,
                               MAP_SHARED | MAP_NORESERVE, s.fd, off_t(SegmentStart(k)));
    if (p == MAP_FAILED) return false;
    s.segment[k].store(static_cast<char*>(p), std::memory_order_release);
    s.mapped = SegmentEnd(k);
  }
  return true;
}

// ---------------------------------------------------------------- the local table

namespace {

// Unreferenced objects kept so that a name opened again and again (every event and
// resource function opens by name) costs no look-up in the registry.
constexpr size_t kKeepClosed = 256;

void Forget(State& s, Object* o) {
  if (o->kept) s.kept.erase(o->kept_at);
  if (o->named) {
    auto it = s.by_name.find(o->name);
    if (it != s.by_name.end() && it->second == o) s.by_name.erase(it);
  }
  auto d = s.by_data.find(o->data);
  if (d != s.by_data.end() && d->second == o) s.by_data.erase(d);
  delete o;
}

}  // namespace

// An object nobody in this process refers to any more: kept for a reopen, or forgotten.
void Unreferenced(State& s, Object* o) {
  if (o->uses > 0 || o->holds > 0) return;
  if (!o->named) {
    Forget(s, o);
    return;
  }
  try {
    s.kept.push_front(o);
  } catch (...) {
    Forget(s, o);  // not kept, then: the next open looks it up afresh
    return;
  }
  o->kept = true;
  o->kept_at = s.kept.begin();
  while (s.kept.size() > kKeepClosed) Forget(s, s.kept.back());
}

void Unkeep(State& s, Object* o) {
  if (!o->kept) return;
  s.kept.erase(o->kept_at);
  o->kept = false;
}

Object* NewLocal(State& s, uint64_t meta_off, std::string_view folded) {
  Meta* m = MetaAt(s, meta_off);
  std::unique_ptr<Object> made(new Object());
  Object* o = made.get();
  o->name = std::string(folded);
  o->kind = Kind(m->kind);
  o->meta_off = meta_off;
  o->meta = m;
  o->gen = GenOf(m->ref.load());
  o->number = m->number;
  o->layer = reinterpret_cast<char*>(m) + m->layer_off;
  o->data = m->raw ? At(s, m->raw) : reinterpret_cast<char*>(m) + m->data_off;
  o->data_size = size_t(m->data_size);
  return made.release();
}

// Makes the object known to this process by name and data. False (and nothing changed but
// an older dead namesake dropped) when memory runs out.
bool Publish(State& s, Object* o) {
  try {
    s.by_data[o->data] = o;
  } catch (...) {
    return false;
  }
  if (o->name.empty()) return true;
  auto it = s.by_name.find(o->name);
  if (it != s.by_name.end()) {
    // An older object of the same name, now dead: kept ones go, referenced ones are merely
    // unreachable by name.
    Object* old = it->second;
    s.by_name.erase(it);
    old->named = false;
    if (old->kept) Forget(s, old);
  }
  try {
    s.by_name[o->name] = o;
  } catch (...) {
    s.by_data.erase(o->data);
    return false;
  }
  o->named = true;
  return true;
}

}  // namespace store
