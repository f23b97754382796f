// Accelerator tables: unchangeable tables behind handles, attached to frames or to a
// thread's queue, and the translation of key presses into command messages.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "base/errors.h"
#include "base/handles.h"
#include "os2res.h"
#include "pmwin/wintree.h"

namespace pmwin {
namespace {

// A table never changes once made, so its entries are shared, not copied, with whoever translates a
// key: a table destroyed by one thread while another thread's loop reads it stays whole until that
// read ends.
struct AccelTable {
  std::shared_ptr<const std::vector<ACCEL>> entries;
  USHORT codepage = 0;
};
// Handles carry the accelerator tables' own tag (0x5...), so a pointer or a window handed
// in their place is refused.
using AccelTables = base::HandleTable<AccelTable, base::HandleKind::kAccelTable>;
AccelTables& Tables() {
  static auto* t = new AccelTables;  // lives to the end, like the windows
  return *t;
}

std::shared_ptr<const std::vector<ACCEL>> Table(HACCEL h, USHORT* codepage) {
  std::shared_ptr<AccelTable> t = Tables().Get(h);
  if (!t) return nullptr;
  if (codepage) *codepage = t->codepage;
  return t->entries;
}

HACCEL Create(const ACCEL* entries, size_t n, USHORT codepage) {
  auto t = std::make_shared<AccelTable>();
  t->entries = std::make_shared<std::vector<ACCEL>>(entries, entries + n);
  t->codepage = codepage;
  HACCEL h = Tables().Add(std::move(t));
  if (!h) SetError(PMERR_INVALID_PARAMETERS);  // a million tables live: no handle is left
  return h;
}

// The modifiers must be exactly the entry's (Ctrl+S is not Ctrl+Shift+S). A character entry matches
// either case of a letter, so a table written with "S" works whether Caps Lock is on or not.
bool Matches(const ACCEL& a, USHORT fs, USHORT chr, USHORT vkey, UCHAR scan) {
  const USHORT mods = KC_SHIFT | KC_CTRL | KC_ALT;
  // AF_SHIFT, AF_CONTROL and AF_ALT have the bit values of KC_SHIFT, KC_CTRL and KC_ALT.
  if ((a.fs & mods) != (fs & mods)) return false;
  if (a.fs & AF_VIRTUALKEY) return (fs & KC_VIRTUALKEY) && vkey == a.key;
  if (a.fs & AF_SCANCODE) return (fs & KC_SCANCODE) && scan == a.key;
  if (!(fs & KC_CHAR)) return false;
  auto lower = [](USHORT c) -> USHORT { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  return lower(chr) == lower(a.key);
}

// Rewrites the message for the first matching entry; hwndFrame is where the table was found.
// Key releases never translate: a command fires once a press. The command goes to the frame's
// client when it has one, where a program handles its commands.
bool Translate(const std::vector<ACCEL>& table, HWND hwndFrame, PQMSG m) {
  USHORT fs = SHORT1FROMMP(m->mp1);
  if (fs & KC_KEYUP) return false;
  USHORT chr = SHORT1FROMMP(m->mp2), vkey = SHORT2FROMMP(m->mp2);
  UCHAR scan = CHAR4FROMMP(m->mp1);
  for (const ACCEL& a : table) {
    if (!Matches(a, fs, chr, vkey, scan)) continue;
    HWND target = hwndFrame;
    if (hwndFrame)
      if (HWND client = WinWindowFromID(hwndFrame, FID_CLIENT)) target = client;
    m->hwnd = target ? target : m->hwnd;
    m->msg = (a.fs & AF_SYSCOMMAND) ? WM_SYSCOMMAND : (a.fs & AF_HELP) ? WM_HELP : WM_COMMAND;
    m->mp1 = MPFROMSHORT(a.cmd);
    m->mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
    return true;
  }
  return false;
}

// The main window (child of the desktop) that holds hwnd, or 0.
HWND MainWindowOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(TreeLock());
  Window* w = LookupLocked(hwnd);
  while (w && w->parent != HWND_DESKTOP) {
    if (w->parent == 0 || w->parent == HWND_OBJECT) return 0;
    w = LookupLocked(w->parent);
  }
  return w ? w->hwnd : 0;
}

}  // namespace

// The loop's step: the tables of the key's window and its parents, then the queue's.
// The chain is gathered under the tree's lock and translated after it (WinTranslateAccel takes the
// lock again). The innermost table wins: a child's before its frame's, any window's before the
// queue's.
bool TranslateInLoop(HAB hab, PQMSG pqmsg) {
  std::vector<std::pair<HWND, HACCEL>> chain;
  {
    std::lock_guard<std::mutex> lock(TreeLock());
    for (Window* w = LookupLocked(pqmsg->hwnd); w && w->hwnd != HWND_DESKTOP &&
                                                w->hwnd != HWND_OBJECT;
         w = LookupLocked(w->parent))
      if (w->accel) chain.emplace_back(w->hwnd, w->accel);
  }
  for (auto& [hwnd, haccel] : chain)
    if (WinTranslateAccel(hab, hwnd, haccel, pqmsg)) return true;
  auto q = CurrentQueue();
  if (q && q->accel) {
    if (auto t = Table(q->accel, nullptr)) return Translate(*t, MainWindowOf(pqmsg->hwnd), pqmsg);
  }
  return false;
}

}  // namespace pmwin

using namespace pmwin;

HACCEL WinCreateAccelTable(HAB, PACCELTABLE p) {
  return base::GuardedOr<HACCEL>(0, [&]() -> HACCEL {
    if (!p) {
      SetError(PMERR_INVALID_PARAMETERS);
      return 0;
    }
    return Create(p->aaccel, p->cAccel, p->codepage);
  });
}

// Without a buffer the answer is the size a whole copy needs, so a caller can ask, allocate and
// copy.
ULONG WinCopyAccelTable(HACCEL haccel, PACCELTABLE p, ULONG cbCopyMax) {
  return base::GuardedOr<ULONG>(0, [&]() -> ULONG {
    USHORT codepage = 0;
    auto t = Table(haccel, &codepage);
    if (!t) {
      SetError(PMERR_INVALID_HACCEL);
      return 0;
    }
    ULONG need = ACCELTABLE_SIZE(t->size());
    if (!p || cbCopyMax == 0) return need;
    if (cbCopyMax < ACCELTABLE_SIZE(0)) {
      SetError(PMERR_PARAMETER_OUT_OF_RANGE);
      return 0;
    }
    // Whole entries only, and a count that says how many came.
    size_t n = std::min<size_t>(t->size(), (cbCopyMax - ACCELTABLE_SIZE(0)) / sizeof(ACCEL));
    p->cAccel = static_cast<USHORT>(n);
    p->codepage = codepage;
    if (n) std::memcpy(p->aaccel, t->data(), n * sizeof(ACCEL));
    return ACCELTABLE_SIZE(n);
  });
}

BOOL WinDestroyAccelTable(HACCEL haccel) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (!Tables().Remove(haccel)) {
      SetError(PMERR_INVALID_HACCEL);
      return FALSE;
    }
    return TRUE;
  });
}

HACCEL WinLoadAccelTable(HAB, HMODULE hmod, ULONG idAccelTable) {
  return base::GuardedOr<HACCEL>(0, [&]() -> HACCEL {
    PVOID p = nullptr;
    ULONG size = 0;
    if (DosGetResource(hmod, RT_ACCELTABLE, idAccelTable, &p) != 0 || !p ||
        DosQueryResourceSize(hmod, RT_ACCELTABLE, idAccelTable, &size) != 0 ||
        size < ACCELTABLE_SIZE(0)) {
      SetError(PMERR_RESOURCE_NOT_FOUND);
      return 0;
    }
    // The record may sit anywhere in the module: read it byte by byte, and only as many
    // entries as the resource really holds.
    const auto* bytes = static_cast<const uint8_t*>(p);
    USHORT count, codepage;
    std::memcpy(&count, bytes, 2);
    std::memcpy(&codepage, bytes + 2, 2);
    if (ACCELTABLE_SIZE(count) > size) {
      SetError(PMERR_RESOURCE_NOT_FOUND);
      return 0;
    }
    std::vector<ACCEL> entries(count);
    if (count) std::memcpy(entries.data(), bytes + 4, count * sizeof(ACCEL));
    return Create(entries.data(), entries.size(), codepage);
  });
}

// The table is attached by handle, not owned: destroying it later detaches it everywhere at once,
// since every use looks the handle up again.
BOOL WinSetAccelTable(HAB, HACCEL haccel, HWND hwndFrame) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (haccel && !Table(haccel, nullptr)) {
      SetError(PMERR_INVALID_HACCEL);
      return FALSE;
    }
    if (hwndFrame == 0) {
      auto q = CurrentQueue();
      if (!q) {
        SetError(PMERR_NO_MSG_QUEUE);
        return FALSE;
      }
      q->accel = haccel;
      return TRUE;
    }
    std::lock_guard<std::mutex> lock(TreeLock());
    Window* w = LookupLocked(hwndFrame);
    if (!w || hwndFrame == HWND_DESKTOP || hwndFrame == HWND_OBJECT) {
      SetError(PMERR_INVALID_HWND);
      return FALSE;
    }
    w->accel = haccel;
    return TRUE;
  });
}

HACCEL WinQueryAccelTable(HAB, HWND hwndFrame) {
  return base::GuardedOr<HACCEL>(0, [&]() -> HACCEL {
    HACCEL h = 0;
    if (hwndFrame == 0) {
      auto q = CurrentQueue();
      if (!q) {
        SetError(PMERR_NO_MSG_QUEUE);
        return 0;
      }
      h = q->accel;
    } else {
      std::lock_guard<std::mutex> lock(TreeLock());
      Window* w = LookupLocked(hwndFrame);
      if (!w) {
        SetError(PMERR_INVALID_HWND);
        return 0;
      }
      h = w->accel;
    }
    // A table destroyed since it was attached is no table.
    return h && Table(h, nullptr) ? h : 0;
  });
}

BOOL WinTranslateAccel(HAB hab, HWND hwnd, HACCEL haccel, PQMSG pqmsg) {
  return base::GuardedOr<BOOL>(FALSE, [&]() -> BOOL {
    if (!pqmsg || pqmsg->msg != WM_CHAR) return FALSE;
    if (!haccel) haccel = WinQueryAccelTable(hab, hwnd);
    if (!haccel) {
      auto q = CurrentQueue();
      haccel = q ? q->accel : 0;
    }
    auto t = Table(haccel, nullptr);
    if (!t) return FALSE;
    return Translate(*t, hwnd, pqmsg) ? TRUE : FALSE;
  });
}
