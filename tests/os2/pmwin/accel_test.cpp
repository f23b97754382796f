// Accelerator tables: creation and copies, frames and queues, and the translation of keys in
// the message loop.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "os2gpi.h"
#include "os2win.h"

namespace {

// Exercises accelerator tables from both sides: the direct calls that create, copy, destroy and
// translate, and the message loop that applies tables by itself. Records are built as raw bytes by
// one helper and key messages by another, so each test feeds the layer the same memory layouts a
// program would. Handles come back from creation and are then used, destroyed and used again to
// see the refusal and its error code. The loop test needs the thread's queue, a window class and a
// frame before tables can be attached; its windows pass every message to the default procedure.
MRESULT PlainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A table record of n entries in a buffer of its own.
std::vector<uint8_t> Record(USHORT codepage, std::vector<ACCEL> entries) {
  // The header takes 4 bytes and each entry 6, so three entries need 4 + 3 * 6 = 22 bytes. The
  // tests compare against these sizes.
  std::vector<uint8_t> buf(ACCELTABLE_SIZE(entries.size()));
  auto* t = reinterpret_cast<PACCELTABLE>(buf.data());
  t->cAccel = static_cast<USHORT>(entries.size());
  t->codepage = codepage;
  std::memcpy(t->aaccel, entries.data(), entries.size() * sizeof(ACCEL));
  return buf;
}

// Packs the flags into the low word, a repeat count of 1 into bits 16 to 23 and the scan code into
// the top byte: KC_SCANCODE with scan 0x3B gives a high word of 0x3B01.
MPARAM KeyMp1(USHORT fs, UCHAR scan = 0) { return MPFROMLONG(fs | (1u << 16) | (scan << 24)); }

TEST(Accel, CopiesAnswerSizesAndWholeEntries) {
  auto rec = Record(850, {{AF_CHAR, 'a', 1}, {AF_VIRTUALKEY, VK_F1, 2}, {AF_CHAR, 'b', 3}});
  HACCEL h = WinCreateAccelTable(0, reinterpret_cast<PACCELTABLE>(rec.data()));
  ASSERT_NE(h, 0u);
  // With no buffer the call answers the size needed, so a caller can ask first and allocate after.
  EXPECT_EQ(WinCopyAccelTable(h, nullptr, 0), 22u);
  // A buffer with room for one entry and a half gets one whole entry and a count of 1.
  std::vector<uint8_t> part(13, 0xEE);
  // Of the 13 bytes, 4 go to the header and 9 remain, which hold one entry of 6: the answer is 4 +
  // 6 = 10.
  EXPECT_EQ(WinCopyAccelTable(h, reinterpret_cast<PACCELTABLE>(part.data()), 13), 10u);
  auto* t = reinterpret_cast<PACCELTABLE>(part.data());
  EXPECT_EQ(t->cAccel, 1);
  EXPECT_EQ(t->codepage, 850);
  EXPECT_EQ(t->aaccel[0].cmd, 1);
  EXPECT_EQ(part[10], 0xEE);  // nothing past the whole entries
  std::vector<uint8_t> whole(22);
  EXPECT_EQ(WinCopyAccelTable(h, reinterpret_cast<PACCELTABLE>(whole.data()), 22), 22u);
  EXPECT_EQ(whole, rec);
  // The table is the layer's copy: changing the record changes nothing.
  reinterpret_cast<PACCELTABLE>(rec.data())->aaccel[0].cmd = 99;
  // The table is copied out again, since the earlier bytes in the buffer would pass the check
  // without asking the layer.
  WinCopyAccelTable(h, reinterpret_cast<PACCELTABLE>(whole.data()), 22);
  EXPECT_EQ(reinterpret_cast<PACCELTABLE>(whole.data())->aaccel[0].cmd, 1);
  EXPECT_TRUE(WinDestroyAccelTable(h));
  EXPECT_EQ(WinCopyAccelTable(h, nullptr, 0), 0u);
  EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_HACCEL));
  EXPECT_FALSE(WinDestroyAccelTable(h));
  EXPECT_EQ(WinCreateAccelTable(0, nullptr), 0u);
}

// A pointer's handle is no accelerator table and a table's no pointer, though each is the
// first of its kind in the process: neither call reaches the other's object.
TEST(Accel, APointerIsNoTableAndATableNoPointer) {
  auto rec = Record(0, {{AF_CHAR, 'a', 1}});
  HACCEL table = WinCreateAccelTable(0, reinterpret_cast<PACCELTABLE>(rec.data()));
  ASSERT_NE(table, 0u);
  // A BMP of one opaque pel.
  std::vector<uint8_t> bmp(58, 0);
  // Writes in the machine's byte order, which matches the BMP format only on a little-endian
  // machine.
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
  bmp[0] = 'B';
  bmp[1] = 'M';
  // File size 58 is a 14-byte file header, a 40-byte info header and one 4-byte pel, so the pel
  // starts at offset 54.
  put32(2, 58);
  put32(10, 54);
  put32(14, 40);
  put32(18, 1);
  put32(22, 1);
  bmp[26] = 1;
  bmp[28] = 32;
  // The last byte is the pel's alpha; the colour bytes before it stay zero.
  bmp[57] = 0xFF;
  HPOINTER pointer = pmgpi::CreatePointerFromBytes(bmp.data(), bmp.size());
  ASSERT_NE(pointer, 0u);
  EXPECT_EQ(WinCopyAccelTable(pointer, nullptr, 0), 0u);
  EXPECT_EQ(WinGetLastError(0), static_cast<ERRORID>(PMERR_INVALID_HACCEL));
  EXPECT_FALSE(WinDestroyAccelTable(pointer));
  SIZEL size{0, 0};
  EXPECT_FALSE(pmgpi::QueryPointerSize(table, &size));
  EXPECT_FALSE(WinDestroyPointer(table));
  // Both are whole.
  EXPECT_EQ(WinCopyAccelTable(table, nullptr, 0), 10u);
  EXPECT_TRUE(pmgpi::QueryPointerSize(pointer, &size));
  EXPECT_EQ(size.cx, 1);
  EXPECT_TRUE(WinDestroyAccelTable(table));
  EXPECT_TRUE(WinDestroyPointer(pointer));
}

TEST(Accel, TranslationTable) {
  auto rec = Record(0, {
                           {AF_CHAR, 'a', 10},
                           {AF_CHAR | AF_CONTROL, 'a', 11},
                           {AF_VIRTUALKEY, VK_F10, 12},
                           {AF_VIRTUALKEY | AF_SHIFT | AF_ALT, VK_DELETE, 13},
                           {AF_SCANCODE, 0x3B, 14},
                           {AF_VIRTUALKEY | AF_SYSCOMMAND, VK_F4, 15},
                           {AF_VIRTUALKEY | AF_HELP, VK_F1, 16},
                       });
  // Two entries share the letter 'a' and differ only in control, so a match on the key alone would
  // answer 10 where 11 is due.
  HACCEL h = WinCreateAccelTable(0, reinterpret_cast<PACCELTABLE>(rec.data()));
  struct {
    USHORT fs;
    USHORT chr, vkey;
    UCHAR scan;
    ULONG msg;  // WM_CHAR when nothing matched
    USHORT cmd;
    const char* what;
  } const cases[] = {
      {KC_CHAR, 'a', 0, 0, WM_COMMAND, 10, "plain letter"},
      {KC_CHAR, 'A', 0, 0, WM_COMMAND, 10, "letters match either case"},
      {KC_CHAR | KC_CTRL, 'a', 0, 0, WM_COMMAND, 11, "with control"},
      {KC_CHAR | KC_ALT, 'a', 0, 0, WM_CHAR, 0, "modifiers must be equal"},
      {KC_CHAR | KC_KEYUP, 'a', 0, 0, WM_CHAR, 0, "a key release is not a command"},
      {KC_VIRTUALKEY, 0, VK_F10, 0, WM_COMMAND, 12, "virtual key"},
      {KC_VIRTUALKEY | KC_SHIFT | KC_ALT, 0, VK_DELETE, 0, WM_COMMAND, 13, "two modifiers"},
      {KC_VIRTUALKEY | KC_SHIFT, 0, VK_DELETE, 0, WM_CHAR, 0, "one of two modifiers"},
      {KC_SCANCODE, 0, 0, 0x3B, WM_COMMAND, 14, "scan code"},
      {KC_VIRTUALKEY, 0, VK_F4, 0, WM_SYSCOMMAND, 15, "system command"},
      {KC_VIRTUALKEY, 0, VK_F1, 0, WM_HELP, 16, "help"},
      {KC_CHAR, 'z', 0, 0, WM_CHAR, 0, "no entry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QMSG m{};
    m.hwnd = 0;
    m.msg = WM_CHAR;
    m.mp1 = KeyMp1(c.fs, c.scan);
    // The character goes in the low word and the virtual key in the high word; the flags in mp1
    // tell which one counts.
    m.mp2 = MPFROM2SHORT(c.chr, c.vkey);
    BOOL hit = WinTranslateAccel(0, 0, h, &m);
    EXPECT_EQ(hit, c.msg != WM_CHAR);
    EXPECT_EQ(m.msg, c.msg);
    // The parameters carry a command only after a hit; on a miss they still describe the key.
    if (hit) {
      EXPECT_EQ(SHORT1FROMMP(m.mp1), c.cmd);
      EXPECT_EQ(SHORT1FROMMP(m.mp2), CMDSRC_ACCELERATOR);
    }
  }
  WinDestroyAccelTable(h);
}

TEST(Accel, FramesAndQueueTablesInTheLoop) {
  WinThreadQueueSetup();
  HAB hab = WinInitialize(0);
  WinRegisterClass(hab, "TvAccelTestClient", PlainProc, 0, 0);
  ULONG flags = FCF_TITLEBAR;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "TvAccelTestClient", "f", 0, 0, 0,
                                  &client);
  ASSERT_NE(frame, 0u);
  // The control sits two levels below the frame, so finding the frame's table takes a walk up from
  // the window that got the key.
  HWND control = WinCreateWindow(client, "TvAccelTestClient", "", 0, 0, 0, 10, 10, client,
                                 HWND_TOP, 5, nullptr, nullptr);
  auto frameRec = Record(0, {{AF_VIRTUALKEY | AF_CONTROL, VK_F10, 700}});
  auto queueRec = Record(0, {{AF_CHAR, 'q', 800}});
  HACCEL hf = WinCreateAccelTable(hab, reinterpret_cast<PACCELTABLE>(frameRec.data()));
  HACCEL hq = WinCreateAccelTable(hab, reinterpret_cast<PACCELTABLE>(queueRec.data()));
  EXPECT_EQ(WinQueryAccelTable(hab, frame), 0u);
  ASSERT_TRUE(WinSetAccelTable(hab, hf, frame));
  // A window of 0 means the table belongs to the queue instead of a frame.
  ASSERT_TRUE(WinSetAccelTable(hab, hq, 0));
  EXPECT_EQ(WinQueryAccelTable(hab, frame), hf);
  EXPECT_EQ(WinQueryAccelTable(hab, 0), hq);

  // A key pressed in a control of the frame becomes the command for the frame's client.
  QMSG m;
  // The key is posted, not sent, because translation happens when WinGetMsg takes it from the
  // queue.
  WinPostMsg(control, WM_CHAR, KeyMp1(KC_VIRTUALKEY | KC_CTRL), MPFROM2SHORT(0, VK_F10));
  ASSERT_TRUE(WinGetMsg(hab, &m, 0, 0, 0));
  EXPECT_EQ(m.msg, static_cast<ULONG>(WM_COMMAND));
  EXPECT_EQ(m.hwnd, client);
  EXPECT_EQ(SHORT1FROMMP(m.mp1), 700);
  // The queue's table comes after the frame's.
  WinPostMsg(control, WM_CHAR, KeyMp1(KC_CHAR), MPFROM2SHORT('q', 0));
  ASSERT_TRUE(WinGetMsg(hab, &m, 0, 0, 0));
  EXPECT_EQ(m.msg, static_cast<ULONG>(WM_COMMAND));
  EXPECT_EQ(SHORT1FROMMP(m.mp1), 800);
  // Other keys stay keys.
  WinPostMsg(control, WM_CHAR, KeyMp1(KC_CHAR), MPFROM2SHORT('x', 0));
  ASSERT_TRUE(WinGetMsg(hab, &m, 0, 0, 0));
  EXPECT_EQ(m.msg, static_cast<ULONG>(WM_CHAR));
  EXPECT_EQ(m.hwnd, control);

  // A destroyed table is no table; 0 removes one.
  WinDestroyAccelTable(hf);
  // The frame was never told to drop the table, yet the query answers 0 once the handle is dead.
  EXPECT_EQ(WinQueryAccelTable(hab, frame), 0u);
  EXPECT_TRUE(WinSetAccelTable(hab, 0, 0));
  EXPECT_EQ(WinQueryAccelTable(hab, 0), 0u);
  // A dead handle is refused, unlike 0, which is a valid request for no table.
  EXPECT_FALSE(WinSetAccelTable(hab, hf, frame));
  EXPECT_EQ(WinGetLastError(hab), static_cast<ERRORID>(PMERR_INVALID_HACCEL));
  WinDestroyWindow(frame);
  // The answer is 0 here as for a frame without a table; only the error code tells that the window
  // is gone.
  EXPECT_EQ(WinQueryAccelTable(hab, frame), 0u);
  EXPECT_EQ(WinGetLastError(hab), static_cast<ERRORID>(PMERR_INVALID_HWND));
  // Removing the queue's table earlier only detached it, so its handle still has to be destroyed
  // here.
  WinDestroyAccelTable(hq);
}

}  // namespace
