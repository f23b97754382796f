// Inside the platform layer only: the per-user namespace of named objects.
//
// Every named object (shared memory, event and mutex semaphores) of a user lives in one
// registry file in a folder of the user's own under /dev/shm, mode 0700. The file holds a
// hash index of the names and a heap that the objects are carved from, and each process maps
// it once: a process holds any number of objects with one descriptor and one mapping. Names
// are case-folded and kept as bytes inside the file; no name ever becomes a file name.
//
// Lifetime: each object has a number, and a process that holds the object keeps a shared
// lock (an open file description lock) on that number's byte of the registry file. The last
// holder to let go finds that it can take the byte exclusively and frees the object; a
// process that dies loses its locks with it, so an object whose byte nobody holds is dead and
// is freed by the next process that meets it. A call that only uses an object for a moment
// (a post, a query) takes no lock: it checks that someone holds it and counts itself in the
// object's users, which keeps the memory from being reused until it is done.
//
// docs/store.md describes the layout and the protocol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "os2def.h"

namespace store {

enum class Kind : uint32_t { kMemory = 1, kEvent = 2, kMutex = 3 };

// The longest object name, prefix included.
constexpr size_t kMaxName = 1023;

// The name as the namespace compares it: a to z upper-cased, nothing else changed.
std::string FoldName(std::string_view name);

// An object as this process sees it.
struct Object;

// What a new object needs: init runs on it before any other process can find it, with the
// layer area (layer_size bytes, zero-filled) and the data already in place.
struct Init {
  void (*init)(Object* obj, void* ctx) = nullptr;
  void* ctx = nullptr;
  size_t layer_size = 0;
};

// There are two kinds of reference. A hold keeps the object alive: it lives while some
// process holds it. A use is for the length of one call: the object may die meanwhile (its
// last holder lets go), but its memory stays valid until the use ends.

// Creates a new object under name, with one hold. ERROR_DUPLICATE_NAME when a live object
// has the name; ERROR_INVALID_NAME for an empty name or one ending in '\';
// ERROR_FILENAME_EXCED_RANGE for one longer than kMaxName.
APIRET Create(std::string_view name, Kind kind, size_t data_size, const Init& init,
              Object** out);
// A live object of that name and kind, with one hold (hold) or one use: ERROR_FILE_NOT_FOUND
// when there is none, ERROR_INVALID_HANDLE when the name belongs to an object of another kind.
APIRET Open(std::string_view name, Kind kind, bool hold, Object** out);
// An unnamed object, with one hold, private to the process (and to children made by fork).
APIRET CreateUnnamed(Kind kind, size_t data_size, const Init& init, Object** out);

// One more use of an object the caller has a reference to; Release ends one.
void Retain(Object* obj);
void Release(Object* obj);
// One more hold of an object the caller has a reference to. Fails only when the object is
// being removed (its last holder let go) or the system refuses the lock.
APIRET Hold(Object* obj);
// Ends one hold; the last hold in the last process frees the object.
void Unhold(Object* obj);

// The referenced object whose data starts at data, with one more use; null when none.
Object* FindByData(const void* data);
// The same without a new reference, for a caller that holds one for as long as it uses it.
Object* PeekByData(const void* data);

// A count that moves whenever a name is added to the registry or removed from it, by any
// process: an object found by name is still the one its name reaches while it stays put (and
// some process holds it). 0 before the registry is open.
uint64_t NamesGeneration();
// Whether some process (this one included) holds the object: it is alive and its name, if it
// has one, reaches it. For a caller that has a reference to it.
bool Held(Object* obj);

void* Data(Object* obj);
size_t DataSize(Object* obj);
// The kind's own bookkeeping: Init::layer_size bytes.
void* LayerArea(Object* obj);
Kind KindOf(Object* obj);

// Two blocks of heap memory an object may own beside its data, freed with it. The caller
// serialises its own calls on one object.
// Block i and its capacity (null and 0 when it has none).
void* Block(Object* obj, unsigned i, uint64_t* capacity);
// Replaces block i by one of at least size bytes (its content is not kept).
APIRET NewBlock(Object* obj, unsigned i, uint64_t size, void** block);
// Gives block i back.
void DropBlock(Object* obj, unsigned i);

// --- for tests and the listing tool ---
// Uses another folder for the namespace (the default is /dev/shm/tolvanes-<uid>). Only
// before the first object is opened.
void SetRootForTesting(const std::string& path);
// Opens or creates a namespace folder, refusing one that is a link, not a folder, or not
// owned by the user; a folder of ours with a looser mode is tightened to 0700.
APIRET OpenRoot(const std::string& path, int* dirfd);
// How many mappings the store keeps (one once the registry is open), whatever it holds.
size_t MappedCount();
// Frees every object that no process holds any more.
void Sweep();
// Calls fn with the name and kind of each live object (after a Sweep).
void ForEachLive(const std::function<void(std::string_view name, Kind kind)>& fn);
// Heap bytes in use by objects and their blocks (chunks, rounded up), for leak checks.
uint64_t HeapInUse();
// Makes every heap allocation fail, to check what callers do then.
void FailAllocationsForTesting(bool fail);

}  // namespace store
