// Inside the platform layer only: the per-user namespace of named objects.
//
// Every named object (shared memory, event and mutex semaphores) is one file in a folder of
// the user's own under /dev/shm, mode 0700. A name is case-folded and encoded into one file
// name, so no name can reach outside the folder.
//
// Lifetime: each process that has an object open holds a shared record lock (an open file
// description lock) on its file. The process that closes it last finds that it can take an
// exclusive lock and removes the file; a process that dies loses its locks with it, so a file
// nobody holds a lock on is dead and is removed by the next process that meets it. No list of
// process ids is kept anywhere.
//
// One process maps each object once, however often it opens it; the store counts the opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os2def.h"

namespace os2::store {

enum class Kind : uint32_t { kMemory = 1, kEvent = 2, kMutex = 3 };

// The longest object name, prefix included.
constexpr size_t kMaxName = 1023;
// Bytes at the start of every object file that belong to the layer, not to the object's
// user; the part from kLayerArea on is free for the kind's own bookkeeping.
constexpr size_t kHeaderSize = 4096;
constexpr size_t kLayerArea = 1152;

// The name as the namespace compares it: a to z upper-cased, nothing else changed.
std::string FoldName(std::string_view name);
// The file name for a folded name. Names that encode short are spelled out (letters,
// digits, '.', '_' and '-' as they are, every other byte as %XX) behind an 'o'; longer ones
// become 'h' and a hash, and the full name kept in the file tells them apart.
std::string EncodeName(std::string_view folded);

// An open object of this process. The header and data stay mapped while it is open.
struct Object;

// Creates a new object under name. init runs on the mapped object before any other process
// can see it. Answers ERROR_DUPLICATE_NAME when a live object has the name.
// undo, when given, runs if the object cannot be published after init ran.
struct Init {
  void (*init)(Object* obj, void* ctx) = nullptr;
  void (*undo)(Object* obj, void* ctx) = nullptr;
  void* ctx = nullptr;
};
APIRET Create(std::string_view name, Kind kind, size_t data_size, const Init& init,
              Object** out);
// Opens a live object of that name and kind: ERROR_FILE_NOT_FOUND when there is none,
// ERROR_INVALID_HANDLE when the name belongs to an object of another kind.
APIRET Open(std::string_view name, Kind kind, Object** out);
// An unnamed object, private to the process (and to children that inherit the mapping).
APIRET CreateUnnamed(Kind kind, size_t data_size, const Init& init, Object** out);

void Retain(Object* obj);
// Drops one open; the last in the process unmaps the object, and the last in any process
// removes it.
void Release(Object* obj);

// The open object whose data starts at data, retained; null when there is none.
Object* FindByData(const void* data);
// The same without taking a reference, for a caller that holds an access of its own for as
// long as it uses the object.
Object* PeekByData(const void* data);

void* Data(Object* obj);
size_t DataSize(Object* obj);
// The kind's own area of the header: kHeaderSize - kLayerArea bytes.
void* LayerArea(Object* obj);
// The object's file, for kinds that keep more than their mapping in it.
int Fd(Object* obj);
// Offset in the file where the mapped data ends.
uint64_t DataEnd(Object* obj);
Kind KindOf(Object* obj);

// --- for tests ---
// Uses another folder for the namespace (the default is /dev/shm/tolvanes-<uid>). Only
// before the first object is opened.
void SetRootForTesting(const std::string& path);
// Opens or creates a namespace folder, refusing one that is a link, not a folder, or not
// owned by the user; a folder of ours with a looser mode is tightened to 0700.
APIRET OpenRoot(const std::string& path, int* dirfd);
// How many objects this process has mapped, and how many closed ones it keeps ready for a
// quick reopen.
size_t MappedCount();
// Removes the files of dead objects from the folder.
void Sweep();

}  // namespace os2::store
