// What events and resources share: the semaphore name, the create option, the timeout.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "frame.h"
#include "os2err.h"
#include "os2sem.h"
#include "tv/named_sem.h"

namespace tv::sem {

// "\SEM32\JXT\" and the name argument upper-cased (a to z only). Blanks stay: 'job done'
// and ' job done' are different semaphores. A name holding a zero byte names no semaphore
// (cut there it would be another's): the functions answer it as a name they cannot use.
std::string SemaphoreName(const char* arg);

// The optional second argument of a create: its trimmed, upper-cased text beginning with
// "O" ('occurred', 'owned', ' o ') asks for the signalled state.
bool CreateSignalled(const Call& call);

// The optional second argument of a wait: a leading decimal number is the limit in
// milliseconds (0: no wait); no argument, or one that does not begin with a digit, waits
// without limit.
ULONG Timeout(const Call& call);

// A handle as the package hands it out, read back: unsigned decimal, the whole 32-bit range.
uint32_t HandleFromArg(const char* text);

// One argument present, or two both present: the form of the create and wait functions.
inline bool OneOrTwoPresent(const Call& call) {
  return (call.CountIs(1) && call.Present(0)) || (call.CountIs(2) && call.AllPresent(2));
}

// What a thread keeps of the semaphores it opened by name: the name as the script wrote it,
// the handle, and the generation of names when it was opened. A call that finds its name
// here, the generation unmoved and the semaphore still held by some process, uses the handle
// as it is, as if it had opened the name afresh: no name to form, nothing to look up, open
// or close. Each thread keeps its own (no call shares a handle with another thread's call),
// one name a slot, and closes them as it ends.
template <typename Handle, APIRET (*Close)(Handle)>
struct KeptHandles {
  struct Entry {
    uint8_t length = 0;
    char name[47];
    Handle handle = 0;
    uint64_t generation = 0;
  };
  static constexpr size_t kSlots = 16;
  Entry slots[kSlots];
  ~KeptHandles() {
    for (Entry& e : slots)
      if (e.handle) Close(e.handle);
  }
  // The slot of a name; null for a name too long to keep.
  Entry* SlotOf(std::string_view name) {
    if (name.size() > sizeof Entry::name) return nullptr;
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return &slots[(h ^ h >> 16) % kSlots];
  }
};

// A semaphore opened by the name in the call's first argument for the length of one call
// (closing a resource never gives up an ownership the call gained). When there is none by
// that name, the call's result is set to not_found.
template <typename Handle, APIRET (*Open)(PCSZ, Handle*), APIRET (*Close)(Handle)>
class ByName {
 public:
  ByName(Call& call, const char* not_found) {
    // A name holding a zero byte would name another semaphore: it names none.
    if (call.HasZero(0)) {
      rc_ = ERROR_SEM_NOT_FOUND;
      call.Set(not_found);
      return;
    }
    std::string_view name = call.Bytes(0);
    uint64_t generation = os2::NamesGeneration();  // before the open: a change meanwhile shows
    static thread_local KeptHandles<Handle, Close> kept;
    auto* slot = kept.SlotOf(name);
    bool same = slot && slot->handle && slot->length == name.size() &&
                std::memcmp(slot->name, name.data(), name.size()) == 0;
    if (same && slot->generation == generation && os2::SemaphoreHeld(slot->handle)) {
      handle_ = slot->handle;
      kept_ = true;
      rc_ = NO_ERROR;
      return;
    }
    if (same) {
      Close(slot->handle);  // gone or replaced since: its name is looked up afresh
      slot->handle = 0;
    }
    rc_ = Open(SemaphoreName(call.Text(0)).c_str(), &handle_);
    if (rc_ != NO_ERROR) {
      call.Set(not_found);
      return;
    }
    if (slot) {
      if (slot->handle) Close(slot->handle);  // another name's: it gives up its slot
      slot->length = uint8_t(name.size());
      std::memcpy(slot->name, name.data(), name.size());
      slot->handle = handle_;
      slot->generation = generation;
      kept_ = true;
    }
  }
  ~ByName() {
    if (rc_ == NO_ERROR && !kept_) Close(handle_);
  }
  ByName(const ByName&) = delete;
  ByName& operator=(const ByName&) = delete;
  bool ok() const { return rc_ == NO_ERROR; }
  Handle get() const { return handle_; }

 private:
  Handle handle_ = 0;
  APIRET rc_;
  bool kept_ = false;
};

using EventByName = ByName<HEV, DosOpenEventSem, DosCloseEventSem>;
using ResourceByName = ByName<HMTX, DosOpenMutexSem, DosCloseMutexSem>;

}  // namespace tv::sem
