#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/errors.h"
#include "base/syscalls.h"
#include "os2err.h"
#include "os2mem.h"
#include "store/store.h"
#include "tv/shared_text.h"
#include "tv/threads.h"

namespace {

using store::Object;

// The text cell every shared object carries in the layer's part of its record. Short texts
// live in one of two slots beside the cell, long ones in one of two blocks of the store's
// heap that the object owns. A store writes the slot (or block) that is not current and then
// switches `current` in one write, so the text before the switch stays whole until then.
//
// Stores take the cell's lock; a fetch of a short text does not. It copies the current slot
// and keeps the copy when `stores` did not move meanwhile: a slot is only written again
// after a later store has switched away from it, and every switch counts in `stores`.
constexpr size_t kInlineSlot = 224;

struct TextCell {
  pthread_mutex_t lock;
  std::atomic<uint64_t> current;  // length << 2 | slot (0, 1 beside the cell; 2, 3 blocks)
  std::atomic<uint64_t> stores;   // switches of `current` so far
};
constexpr size_t kSlotsOffset = (sizeof(TextCell) + 63) / 64 * 64;
constexpr size_t kCellSize = kSlotsOffset + 2 * kInlineSlot;

TextCell* Cell(Object* o) { return static_cast<TextCell*>(store::LayerArea(o)); }
char* InlineSlot(Object* o, unsigned slot) {
  return static_cast<char*>(store::LayerArea(o)) + kSlotsOffset + slot * kInlineSlot;
}

void InitCell(Object* o, void*) {
  TextCell* c = new (store::LayerArea(o)) TextCell();
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&c->lock, &a);
  pthread_mutexattr_destroy(&a);
  c->current.store(0);
  c->stores.store(0);
}

store::Init CellInit() {
  store::Init init;
  init.init = InitCell;
  init.layer_size = kCellSize;
  return init;
}

// Holds the cell's lock. A holder that died left nothing half published (see above), so its
// lock is simply taken over. Its holder is inside a call of the package, where a suspend
// only notes itself and holds the thread once the call is over.
class CellLock {
 public:
  explicit CellLock(TextCell* c) : c_(c) {
    if (pthread_mutex_lock(&c_->lock) == EOWNERDEAD) pthread_mutex_consistent(&c_->lock);
  }
  ~CellLock() { pthread_mutex_unlock(&c_->lock); }
  CellLock(const CellLock&) = delete;
  CellLock& operator=(const CellLock&) = delete;

 private:
  TextCell* c_;
};

// Makes the written slot current, then counts the switch. A fetch without the lock reads the
// count, then `current`, copies that slot and reads the count again. The slot is written next
// by the second store after the one that made it current, which begins only after the first
// of them has counted: a copy that a store wrote into always finds the count moved.
void Publish(TextCell* c, uint64_t current) {
  c->current.store(current, std::memory_order_release);
  c->stores.fetch_add(1, std::memory_order_release);
}

// Keeps the writes into a slot, which a fetch may still be copying, after the count of the
// stores before them.
void BeforeSlotWrite() { std::atomic_thread_fence(std::memory_order_release); }

bool IsPrefixNoCase(const char* s, const char* prefix) {
  for (; *prefix; ++s, ++prefix) {
    char a = *s, b = *prefix;
    if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

APIRET CheckSharedName(PCSZ name) {
  if (!IsPrefixNoCase(name, "\\SHAREMEM\\")) return ERROR_INVALID_NAME;
  return NO_ERROR;
}

}  // namespace

APIRET DosAllocSharedMem(PVOID* base, PCSZ name, ULONG size, ULONG flags) {
  return base::Guarded([&]() -> APIRET {
    if (!base) return ERROR_INVALID_PARAMETER;
    *base = nullptr;
    if (size == 0 || (flags & (PAG_READ | PAG_WRITE | PAG_EXECUTE)) == 0)
      return ERROR_INVALID_PARAMETER;
    Object* o;
    APIRET rc;
    store::Init init = CellInit();
    if (name == nullptr) {
      rc = store::CreateUnnamed(store::Kind::kMemory, size, init, &o);
    } else {
      rc = CheckSharedName(name);
      if (rc != NO_ERROR) return rc;
      rc = store::Create(name, store::Kind::kMemory, size, init, &o);
      if (rc == ERROR_DUPLICATE_NAME) rc = ERROR_ALREADY_EXISTS;
    }
    if (rc != NO_ERROR) return rc;
    *base = store::Data(o);
    return NO_ERROR;
  });
}

APIRET DosGetNamedSharedMem(PVOID* base, PCSZ name, ULONG flags) {
  return base::Guarded([&]() -> APIRET {
    if (!base) return ERROR_INVALID_PARAMETER;
    *base = nullptr;
    if (!name || (flags & (PAG_READ | PAG_WRITE | PAG_EXECUTE)) == 0) return ERROR_INVALID_PARAMETER;
    APIRET rc = CheckSharedName(name);
    if (rc != NO_ERROR) return rc;
    Object* o;
    rc = store::Open(name, store::Kind::kMemory, true, &o);
    if (rc == ERROR_INVALID_HANDLE) rc = ERROR_FILE_NOT_FOUND;
    if (rc != NO_ERROR) return rc;
    *base = store::Data(o);
    return NO_ERROR;
  });
}

APIRET DosFreeMem(PVOID base) {
  return base::Guarded([&]() -> APIRET {
    Object* o = store::FindByData(base);
    if (!o || store::KindOf(o) != store::Kind::kMemory) {
      store::Release(o);
      return ERROR_INVALID_ADDRESS;
    }
    store::Release(o);  // the use FindByData took
    store::Unhold(o);   // the access being given up
    return NO_ERROR;
  });
}

namespace doscalls {

// A cell stands for its object (a shared memory object), which its caller holds.
Object* ObjectOf(os2::SharedTextCell* cell) { return reinterpret_cast<Object*>(cell); }

}  // namespace doscalls

namespace os2 {

SharedTextCell* SharedTextCellOf(PVOID base) {
  Object* o = store::PeekByData(base);
  if (!o || store::KindOf(o) != store::Kind::kMemory) return nullptr;
  return reinterpret_cast<SharedTextCell*>(o);
}

APIRET SharedTextStore(PVOID base, std::string_view text) {
  // The caller holds its access to the object while it stores or fetches.
  SharedTextCell* cell = SharedTextCellOf(base);
  return cell ? SharedTextStore(cell, text) : ERROR_INVALID_ADDRESS;
}

APIRET SharedTextStore(SharedTextCell* cell, std::string_view text) {
  if (!cell) return ERROR_INVALID_ADDRESS;
  Object* o = doscalls::ObjectOf(cell);
  TextCell* c = Cell(o);
  CellLock lock(c);
  uint64_t cur = c->current.load(std::memory_order_relaxed);
  unsigned slot = unsigned(cur & 3);
  uint64_t len = text.size();
  if (len <= kInlineSlot) {
    unsigned to = slot == 0 ? 1 : 0;
    BeforeSlotWrite();
    if (len) std::memcpy(InlineSlot(o, to), text.data(), len);
    Publish(c, len << 2 | to);
    // Nothing lives in the blocks any more: give their memory back.
    for (unsigned b = 0; b < 2; ++b) {
      uint64_t cap;
      if (store::Block(o, b, &cap)) store::DropBlock(o, b);
    }
    return NO_ERROR;
  }
  unsigned to = slot == 2 ? 3 : 2;
  uint64_t cap;
  void* block = store::Block(o, to - 2, &cap);
  if (cap < len) {
    // Too small: a new one, at least twice as big as the old, so that growing values move
    // rarely. The current text is in the other block or a slot, untouched.
    APIRET rc = store::NewBlock(o, to - 2, std::max<uint64_t>(len, cap * 2), &block);
    if (rc != NO_ERROR) return rc;
  }
  std::memcpy(block, text.data(), size_t(len));
  Publish(c, len << 2 | to);
  return NO_ERROR;
}

APIRET SharedTextFetch(PVOID base, char* buffer, size_t capacity, size_t* length) {
  *length = 0;
  SharedTextCell* cell = SharedTextCellOf(base);
  return cell ? SharedTextFetch(cell, buffer, capacity, length) : ERROR_INVALID_ADDRESS;
}

APIRET SharedTextFetch(SharedTextCell* cell, char* buffer, size_t capacity, size_t* length) {
  *length = 0;
  if (!cell) return ERROR_INVALID_ADDRESS;
  Object* o = doscalls::ObjectOf(cell);
  TextCell* c = Cell(o);
  auto copy_inline = [&](uint64_t cur) {
    *length = size_t(std::min<uint64_t>(cur >> 2, kInlineSlot));
    if (*length != 0 && *length <= capacity)
      std::memcpy(buffer, InlineSlot(o, unsigned(cur & 3)), *length);
  };
  auto fits = [&] { return *length <= capacity ? NO_ERROR : ERROR_BUFFER_OVERFLOW; };
  // A short text without the lock; a few tries, since a busy writer may move the count every
  // time, and then with the lock.
  for (int attempt = 0; attempt < 3; ++attempt) {
    uint64_t before = c->stores.load(std::memory_order_acquire);
    uint64_t cur = c->current.load(std::memory_order_acquire);
    if ((cur & 3) >= 2) break;
    copy_inline(cur);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (c->stores.load(std::memory_order_relaxed) == before) return fits();
  }
  CellLock lock(c);
  uint64_t cur = c->current.load(std::memory_order_acquire);
  if ((cur & 3) < 2) {
    copy_inline(cur);
    return fits();
  }
  *length = size_t(cur >> 2);
  if (*length > capacity) return ERROR_BUFFER_OVERFLOW;
  uint64_t cap;
  const void* block = store::Block(o, unsigned(cur & 3) - 2, &cap);
  if (!block || cap < *length) {
    *length = 0;
    return ERROR_INVALID_DATA;
  }
  std::memcpy(buffer, block, *length);
  return NO_ERROR;
}

APIRET SharedTextFetch(PVOID base, std::string* text) {
  SharedTextCell* cell = SharedTextCellOf(base);
  if (!cell) {
    text->clear();
    return ERROR_INVALID_ADDRESS;
  }
  return SharedTextFetch(cell, text);
}

APIRET SharedTextFetch(SharedTextCell* cell, std::string* text) {
  try {
    // Into the room the string has; when the text is longer, again with room for it (a
    // store in between may have made it longer still).
    text->resize(text->capacity());
    for (;;) {
      size_t length;
      APIRET rc = SharedTextFetch(cell, &(*text)[0], text->size(), &length);
      if (rc != ERROR_BUFFER_OVERFLOW) {
        text->resize(rc == NO_ERROR ? length : 0);
        return rc;
      }
      text->resize(length);
    }
  } catch (const std::bad_alloc&) {
    text->clear();
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace os2
