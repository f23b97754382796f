// Presentation parameters: fonts and colours a window carries of its own, which windows
// below it in the owner chain take unless they set their own.
//
// The parameters are kept as bytes in the window's record under the tree's lock. A lookup
// walks the owners under the same lock, bounded, since WinSetOwner can make a loop of owners.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/errors.h"
#include "os2gpi.h"
#include "pmwin/wintree.h"

namespace pmwin {
namespace {

constexpr int kMaxOwners = 256;  // far more than any real chain; ends a loop of owners

const std::vector<uint8_t>* OwnParam(const Window& w, ULONG id) {
  for (const auto& p : w.presParams)
    if (p.first == id) return &p.second;
  return nullptr;
}

void SetOwn(Window* w, ULONG id, const uint8_t* bytes, size_t n) {
  for (auto& p : w->presParams) {
    if (p.first == id) {
      p.second.assign(bytes, bytes + n);
      return;
    }
  }
  w->presParams.emplace_back(id, std::vector<uint8_t>(bytes, bytes + n));
}

}  // namespace

void TakeCreatePresParams(Window* w, const void* presParams) {
  if (presParams == nullptr) return;
  const uint8_t* base = static_cast<const uint8_t*>(presParams);
  uint32_t cb = 0;
  std::memcpy(&cb, base, sizeof cb);
  const uint8_t* at = base + sizeof cb;
  size_t left = cb;
  while (left >= 2 * sizeof(uint32_t)) {
    uint32_t id = 0, n = 0;
    std::memcpy(&id, at, sizeof id);
    std::memcpy(&n, at + sizeof id, sizeof n);
    left -= 2 * sizeof(uint32_t);
    at += 2 * sizeof(uint32_t);
    if (n > left) break;  // the record claims more than the block holds
    if (n > 0) SetOwn(w, id, at, n);
    at += n;
    left -= n;
  }
}

std::vector<uint8_t> PresParamsBlockLocked(const Window& w) {
  std::vector<uint8_t> b;
  if (w.presParams.empty()) return b;
  auto put = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  put(0);
  for (const auto& p : w.presParams) {
    put(static_cast<uint32_t>(p.first));
    put(static_cast<uint32_t>(p.second.size()));
    b.insert(b.end(), p.second.begin(), p.second.end());
  }
  uint32_t cb = static_cast<uint32_t>(b.size() - 4);
  std::memcpy(b.data(), &cb, sizeof cb);
  return b;
}

}  // namespace pmwin

using namespace pmwin;

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (cbParam == 0 || pbParam == nullptr) {
      SetError(PMERR_INVALID_PARAMETERS);
      return FALSE;
    }
    {
      std::lock_guard<std::mutex> lock(TreeLock());
      Window* w = LookupLocked(hwnd);
      if (!w) {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
      }
      SetOwn(w, id, static_cast<const uint8_t*>(pbParam), cbParam);
    }
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), 0);
    // The windows below that take this one's parameters paint again with it.
    WinInvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  });
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    {
      std::lock_guard<std::mutex> lock(TreeLock());
      Window* w = LookupLocked(hwnd);
      if (!w) {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
      }
      auto& ps = w->presParams;
      auto it = ps.begin();
      while (it != ps.end() && it->first != id) ++it;
      if (it == ps.end()) return FALSE;
      ps.erase(it);
    }
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), 0);
    WinInvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  });
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf,
                        PVOID pbBuf, ULONG fs) {
  return base::GuardedOr<ULONG>(0, [&]() -> ULONG {
    if (pulId) *pulId = 0;
    if (fs & ~ULONG(QPF_VALIDFLAGS)) {
      SetError(PMERR_INVALID_FLAG);
      return 0;
    }
    std::vector<uint8_t> found;
    ULONG foundId = 0;
    {
      std::lock_guard<std::mutex> lock(TreeLock());
      Window* w = LookupLocked(hwnd);
      if (!w) {
        SetError(PMERR_INVALID_HWND);
        return 0;
      }
      for (int depth = 0; w && depth < kMaxOwners; ++depth) {
        const std::vector<uint8_t>* p = OwnParam(*w, id1);
        foundId = id1;
        if (!p && id2 != 0) {
          p = OwnParam(*w, id2);
          foundId = id2;
        }
        if (p) {
          found = *p;
          break;
        }
        foundId = 0;
        if (fs & QPF_NOINHERIT) break;
        w = w->owner ? LookupLocked(w->owner) : nullptr;
      }
    }
    if (foundId == 0) return 0;
    bool index = (foundId == id1 && (fs & QPF_ID1COLORINDEX)) ||
                 (foundId == id2 && (fs & QPF_ID2COLORINDEX));
    if (index && found.size() >= sizeof(int32_t)) {
      // The caller wants RGB whichever form was set: an index stands for its colour.
      int32_t clr = 0;
      std::memcpy(&clr, found.data(), sizeof clr);
      uint32_t rgb = static_cast<uint32_t>(pmgpi::RgbOfIndex(clr));
      found.assign(reinterpret_cast<const uint8_t*>(&rgb),
                   reinterpret_cast<const uint8_t*>(&rgb) + sizeof rgb);
    }
    ULONG n = found.size() < cbBuf ? static_cast<ULONG>(found.size()) : cbBuf;
    if (n > 0 && pbBuf == nullptr) {
      SetError(PMERR_INVALID_PARAMETERS);
      return 0;
    }
    if (n > 0) std::memcpy(pbBuf, found.data(), n);
    if (pulId) *pulId = foundId;
    return n;
  });
}
