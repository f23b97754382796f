// Accelerator tables of frames: read into a stem, and extended from key descriptions.
#include <algorithm>
#include <cstring>
#include <vector>

#include "frame.h"
#include "keys.h"
#include "os2win.h"

namespace {

// The entries a table can count in its 16-bit count.
constexpr uint32_t kMostEntries = 0xFFFF;

// The frame argument: decimal digits only (the "?HWND" form is not read here); 0 names the
// calling thread's queue.
HWND FrameArg(const tv::Call& call) { return HWND(tv::ReadDecimal(call.Text(0))); }

// A copy of the frame's table in a zeroed buffer with room for `extra` more entries.
std::vector<unsigned char> CopyTable(HAB hab, HWND frame, uint32_t extra) {
  HACCEL current = WinQueryAccelTable(hab, frame);
  ULONG needed = current ? WinCopyAccelTable(current, nullptr, 0) : 0;
  if (needed == 0) needed = 16;
  std::vector<unsigned char> buffer(size_t(needed) + 6 * size_t(extra), 0);
  if (current) WinCopyAccelTable(current, reinterpret_cast<PACCELTABLE>(buffer.data()), ULONG(buffer.size()));
  return buffer;
}

}  // namespace

// RxQueryAccelTable(frame, stem.): stem.0 entries, stem.CODEPAGE, and stem.i.ID, .OPTIONS
// and .KEY (the key's low byte as one character) for each.
TV_FUNCTION(RxQueryAccelTable) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  std::string_view stem = call.View(1);
  HAB hab = WinInitialize(0);
  HWND frame = FrameArg(call);
  if (!WinQueryAccelTable(hab, frame)) {
    tv::SetVariable(std::string(stem) + "0", "0");
    return tv::kHandled;
  }
  std::vector<unsigned char> buffer = CopyTable(hab, frame, 0);
  const ACCELTABLE* table = reinterpret_cast<const ACCELTABLE*>(buffer.data());
  // Only entries the copy really holds are read, whatever its count says.
  uint32_t count = std::min<uint32_t>(table->cAccel, uint32_t((buffer.size() - 4) / 6));
  tv::VariableWriter writer;
  writer.Set(std::string(stem) + "0", std::to_string(table->cAccel));
  writer.Set(std::string(stem) + "CODEPAGE", std::to_string(table->codepage));
  for (uint32_t i = 0; i < count; ++i) {
    const ACCEL& a = table->aaccel[i];
    std::string item = std::string(stem) + std::to_string(i + 1);
    writer.Set(item + ".ID", std::to_string(a.cmd));
    writer.Set(item + ".OPTIONS", std::to_string(a.fs));
    char key = char(a.key & 0xFF);
    writer.Set(item + ".KEY", key ? std::string_view(&key, 1) : std::string_view());
  }
  writer.Flush();
  return tv::kHandled;
}

// RxSetAccelTable(frame, stem.): appends stem.1 ... stem.n (KEY a description such as
// "ctrl f10", ID the command) to a copy of the frame's table and attaches the new table.
// A table that would count more than 65535 entries answers 40.
TV_FUNCTION(RxSetAccelTable) {
  if (!call.CountIs(2) || !call.AllPresent(2)) return tv::kIncorrectCall;
  std::string_view stem = call.View(1);
  uint32_t n;
  {
    tv::Value count;
    tv::FetchVariable(std::string(stem) + "0", &count);
    std::string text(count.text());
    if (text.empty() || !tv::IsDigit(text[0])) return tv::kIncorrectCall;
    // Read with the overflow check, so a count past 32 bits cannot wrap to a small one.
    n = tv::ReadNumber(text.c_str(), 10);
  }
  if (n > kMostEntries) return tv::kIncorrectCall;
  HAB hab = WinInitialize(0);
  HWND frame = FrameArg(call);
  std::vector<unsigned char> buffer = CopyTable(hab, frame, n);
  ACCELTABLE* table = reinterpret_cast<ACCELTABLE*>(buffer.data());
  uint32_t e = table->cAccel;
  if (e + n > kMostEntries || 4 + 6 * size_t(e + n) > buffer.size()) return tv::kIncorrectCall;
  for (uint32_t i = 1; i <= n; ++i) {
    ACCEL& a = table->aaccel[e + i - 1];
    tv::Value key, id;
    tv::FetchVariableF("%s%d.KEY", &key, std::string(stem).c_str(), int(i));
    tv::keys::Key k = tv::keys::ParseKey(key.text());
    a.fs = k.fs;
    a.key = k.key;
    tv::FetchVariableF("%s%d.ID", &id, std::string(stem).c_str(), int(i));
    a.cmd = uint16_t(tv::ReadDecimal(std::string(id.text()).c_str()));
  }
  table->cAccel = uint16_t(e + n);
  HACCEL created = WinCreateAccelTable(hab, table);
  WinGetLastError(hab);
  if (!WinSetAccelTable(hab, created, frame)) {
    if (created) WinDestroyAccelTable(created);
    // A handle that names no frame of ours (made up, gone, another program's window) is an
    // incorrect call, as an invalid window is elsewhere; nothing was attached to anything.
    if (WinGetLastError(hab) == PMERR_INVALID_HWND) return tv::kIncorrectCall;
  }
  return tv::kHandled;
}
