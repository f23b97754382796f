// Presentation parameters and control data: templates with PRESPARAMS and CTLDATA made into
// dialogs, read back through the controls (WinQueryPresParam, the spin limits, the entry
// field's text limit) and through the picture they paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os2ctl.h"
#include "os2err.h"
#include "os2gpi.h"
#include "os2win.h"
#include "dlgtemplate/dlgtemplate.h"
#include "pmwin/controls/common.h"
#include "pmwin/dialogs/dialog.h"

namespace {

class PresParams : public ::testing::Test {
 protected:
  void SetUp() override {
    WinThreadQueueSetup();
    hab_ = WinInitialize(0);
  }
  void TearDown() override {
    if (dlg_) WinDestroyWindow(dlg_);
    Pump();
  }
  HWND Open(const char* text) {
    dlgtemplate::DlgTemplate t;
    std::string error;
    EXPECT_EQ(NO_ERROR, dlgtemplate::ParseDlgTemplate(text, 0, &t, &error)) << error;
    dlg_ = pmwin::dialogs::CreateDialogFromTemplate(HWND_DESKTOP, 0, nullptr, t, nullptr, &error);
    EXPECT_NE(dlg_, 0u) << error;
    return dlg_;
  }
  void Pump() {
    QMSG q;
    while (WinPeekMsg(hab_, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab_, &q);
  }
  HWND Item(ULONG id) { return WinWindowFromID(dlg_, id); }
  // Paints the dialog (saving its picture) and answers pels of a control, in the control's
  // own coordinates.
  void Paint(const char* name) {
    std::string path = std::string(TV_BINARY_DIR) + "/" + name;
    ASSERT_TRUE(WinTvSaveWindowPNG(dlg_, path.c_str()));
  }
  ULONG Pel(HWND h, LONG x, LONG y) {
    POINTL p{x, y};
    WinMapWindowPoints(h, dlg_, &p, 1);
    ULONG argb = 0;
    pmgpi::QueryPel(WinQueryWindowDC(dlg_), p.x, p.y, &argb);
    return argb & 0xFFFFFF;
  }
  HAB hab_ = 0;
  HWND dlg_ = 0;
};

std::string Font(HWND h, ULONG fs = 0) {
  char buf[64] = {};
  ULONG id = 0;
  ULONG n = WinQueryPresParam(h, PP_FONTNAMESIZE, 0, &id, sizeof buf, buf, fs);
  return n ? std::string(buf) : std::string("-");
}

const char kOrders[] = R"(
DLGTEMPLATE 1
BEGIN
  DIALOG "Orders", 1, 10, 10, 220, 130, 0, FCF_TITLEBAR
    PRESPARAMS PP_FONTNAMESIZE, "8.Helv"
    PRESPARAMS PP_BACKGROUNDCOLOR, 0xC0C0C0
  BEGIN
    LISTBOX 101, 5, 50, 100, 60
      PRESPARAMS PP_FONTNAMESIZE, "10.System Monospaced"
      PRESPARAMS PP_FOREGROUNDCOLORINDEX, CLR_BLUE
      PRESPARAMS PP_BACKGROUNDCOLOR, 0xFFFFFF
    LISTBOX 102, 110, 50, 100, 60
      PRESPARAMS PP_BACKGROUNDCOLOR, 0xFFFFFF
    ENTRYFIELD "abc", 103, 5, 30, 100, 12
      PRESPARAMS PP_BACKGROUNDCOLOR, 0xFFFFC0
      CTLDATA 8, 5, 3, 3
    SPINBUTTON 104, 110, 30, 60, 12
      PRESPARAMS PP_BACKGROUNDCOLOR, 0xC0FFFF
      CTLDATA 24, 0, 2, 0, -5, -1, 99, 0, 0, 0, 0, 0
    LTEXT "Total", 105, 5, 15, 60, 10
      PRESPARAMS PP_FOREGROUNDCOLOR, 0xFF0000
    PUSHBUTTON "OK", DID_OK, 110, 5, 50, 14
      PRESPARAMS PP_BACKGROUNDCOLOR, 0x80C080
    ENTRYFIELD "", 106, 5, 2, 60, 10
  END
END
)";

TEST_F(PresParams, TemplateParametersQueriedBack) {
  HWND dlg = Open(kOrders);
  ASSERT_NE(dlg, 0u);
  HWND lb = Item(101), entry = Item(103), spin = Item(104), text = Item(105), plain = Item(106);

  // The font: a control's own, else the dialog's; QPF_NOINHERIT asks for its own only.
  EXPECT_EQ("10.System Monospaced", Font(lb));
  EXPECT_EQ("8.Helv", Font(entry));
  EXPECT_EQ("-", Font(entry, QPF_NOINHERIT));
  EXPECT_EQ("8.Helv", Font(dlg));
  // And they measure in it: 10 points of their own, the dialog's 8 (the control font is 9).
  EXPECT_GT(pmwin::controls::LineHeight(lb), pmwin::controls::LineHeight());
  EXPECT_LT(pmwin::controls::LineHeight(entry), pmwin::controls::LineHeight());

  struct Case {
    HWND hwnd;
    ULONG id1, id2, fs;
    ULONG want;     // the 4 bytes found, as a number
    ULONG wantId;   // 0: none found
  } cases[] = {
      {text, PP_FOREGROUNDCOLOR, 0, 0, 0xFF0000, PP_FOREGROUNDCOLOR},
      {entry, PP_BACKGROUNDCOLOR, 0, 0, 0xFFFFC0, PP_BACKGROUNDCOLOR},
      {plain, PP_BACKGROUNDCOLOR, 0, 0, 0xC0C0C0, PP_BACKGROUNDCOLOR},  // the dialog's
      {plain, PP_BACKGROUNDCOLOR, 0, QPF_NOINHERIT, 0, 0},
      {plain, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, 0, 0, 0},
      // The index form as it was set, and as the RGB value it stands for.
      {lb, PP_FOREGROUNDCOLORINDEX, 0, 0, ULONG(CLR_BLUE), PP_FOREGROUNDCOLORINDEX},
      {lb, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, QPF_ID2COLORINDEX, 0x0000FF,
       PP_FOREGROUNDCOLORINDEX},
      // In one window id1 comes before id2.
      {lb, PP_BACKGROUNDCOLOR, PP_FONTNAMESIZE, 0, 0xFFFFFF, PP_BACKGROUNDCOLOR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id1) + "/" + std::to_string(c.id2) + " fs " +
                 std::to_string(c.fs));
    uint32_t got = 0;
    ULONG id = 99;
    ULONG n = WinQueryPresParam(c.hwnd, c.id1, c.id2, &id, sizeof got, &got, c.fs);
    EXPECT_EQ(c.wantId ? 4u : 0u, n);
    EXPECT_EQ(c.wantId, id);
    if (c.wantId) {
      EXPECT_EQ(c.want, got);
    }
  }

  // The spin button's limits and text limit from its control data.
  LONG upper = 0, lower = 0;
  EXPECT_TRUE(LONGFROMMR(WinSendMsg(spin, SPBM_QUERYLIMITS, MPFROMP(&upper), MPFROMP(&lower))));
  EXPECT_EQ(99, upper);
  EXPECT_EQ(-5, lower);
  char value[16] = {};
  WinQueryWindowText(spin, sizeof value, value);
  EXPECT_STREQ("-5", value);
  WinSendMsg(spin, SPBM_SPINDOWN, MPFROMLONG(1), 0);  // wraps to the upper limit
  WinQueryWindowText(spin, sizeof value, value);
  EXPECT_STREQ("99", value);

  // The entry field's text limit: typing at the end of "abc" (the selection of its control
  // data) stops at 5 bytes; the field without control data takes all.
  for (HWND h : {entry, plain}) {
    for (char ch : std::string("defgh"))
      WinSendMsg(h, WM_CHAR, MPFROM2SHORT(KC_CHAR, 1), MPFROM2SHORT(USHORT(ch), 0));
  }
  char got[32] = {};
  WinQueryWindowText(entry, sizeof got, got);
  EXPECT_STREQ("abcde", got);
  WinQueryWindowText(plain, sizeof got, got);
  EXPECT_STREQ("defgh", got);
}

// Rows of order lines in a fixed-pitch font line up their columns; in the proportional font
// of the list box beside it they do not. The colours of the template show where they were set.
TEST_F(PresParams, PictureShowsFontsAndColours) {
  HWND dlg = Open(kOrders);
  ASSERT_NE(dlg, 0u);
  WinShowWindow(dlg, TRUE);
  HWND fixed = Item(101), prop = Item(102);
  for (HWND lb : {fixed, prop}) {
    WinSendMsg(lb, LM_INSERTITEM, MPFROMLONG(LIT_END), MPFROMP("........|"));
    WinSendMsg(lb, LM_INSERTITEM, MPFROMLONG(LIT_END), MPFROMP("MMMMMMMM|"));
  }
  WinSetFocus(HWND_DESKTOP, Item(DID_OK));  // no focus frame in the list boxes
  Paint("presparams-orders.png");

  // The rightmost pel of ink (blue or black on white: its red falls) of each of the two rows
  // of text: the bar that ends both lines.
  auto barEnds = [&](HWND lb) {
    SWP swp;
    WinQueryWindowPos(lb, &swp);
    std::vector<LONG> ends;
    LONG rowEnd = -1;
    bool inRow = false;
    for (LONG y = swp.cy - 4; y >= 3; --y) {
      LONG right = -1;
      for (LONG x = 3; x < swp.cx - 3; ++x) {
        ULONG c = Pel(lb, x, y);
        if (((c >> 16) & 0xFF) < 0xD0) right = x;
      }
      if (right >= 0) {
        rowEnd = std::max(rowEnd, right);
        inRow = true;
      } else if (inRow) {
        ends.push_back(rowEnd);
        rowEnd = -1;
        inRow = false;
      }
    }
    return ends;
  };
  std::vector<LONG> f = barEnds(fixed), p = barEnds(prop);
  ASSERT_EQ(2u, f.size());
  ASSERT_EQ(2u, p.size());
  EXPECT_EQ(f[0], f[1]) << "the bars of the fixed-pitch rows";
  EXPECT_GT(p[1] - p[0], 20) << "the proportional rows differ";

  // The list box's text is in its own colour (CLR_BLUE).
  int blue = 0;
  for (LONG y = 3; y < 110; ++y)
    for (LONG x = 3; x < 190; ++x) {
      ULONG c = Pel(fixed, x, y);
      if ((c & 0xFF) > 0xC0 && ((c >> 16) & 0xFF) < 0x60) ++blue;
    }
  EXPECT_GT(blue, 50);

  // The backgrounds: each control's own, the dialog's where nothing else is.
  struct Case {
    HWND hwnd;
    LONG x, y;
    ULONG want;
  } cases[] = {
      {Item(103), 150, 4, 0xFFFFC0},   // entry field, right of its text
      {Item(104), 60, 4, 0xC0FFFF},    // spin button field, right of its value
      {Item(DID_OK), 4, 4, 0x80C080},  // push button, inside its border
      {Item(105), 100, 10, 0xC0C0C0},  // static text: the dialog's, inherited
      {Item(106), 60, 10, 0xC0C0C0},   // entry field without its own: the dialog's
      {dlg, 180, 20, 0xC0C0C0},        // the dialog itself, between controls
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(WinQueryWindowUShort(c.hwnd, QWS_ID)));
    EXPECT_EQ(c.want, Pel(c.hwnd, c.x, c.y)) << std::hex;
  }
  // The static text's own foreground: red pels where "Total" is drawn.
  int red = 0;
  for (LONG y = 0; y < 20; ++y)
    for (LONG x = 0; x < 60; ++x) {
      ULONG c = Pel(Item(105), x, y);
      if (((c >> 16) & 0xFF) > 0xD0 && ((c >> 8) & 0xFF) < 0x80) ++red;
    }
  EXPECT_GT(red, 10);
}

// Set and removed at run time: the control follows its owner until it has its own.
TEST_F(PresParams, SetRemoveAndWindowsThatAreNotThere) {
  HWND dlg = Open(kOrders);
  ASSERT_NE(dlg, 0u);
  HWND plain = Item(106);
  const char font[] = "12.Courier";
  EXPECT_TRUE(WinSetPresParam(dlg, PP_FONTNAMESIZE, sizeof font, const_cast<char*>(font)));
  EXPECT_EQ("12.Courier", Font(plain));
  const char own[] = "9.Tms Rmn";
  EXPECT_TRUE(WinSetPresParam(plain, PP_FONTNAMESIZE, sizeof own, const_cast<char*>(own)));
  EXPECT_EQ("9.Tms Rmn", Font(plain));
  EXPECT_TRUE(WinRemovePresParam(plain, PP_FONTNAMESIZE));
  EXPECT_FALSE(WinRemovePresParam(plain, PP_FONTNAMESIZE));  // none of its own left
  EXPECT_EQ("12.Courier", Font(plain));

  // A colour set on the dialog later paints the controls that take it.
  WinShowWindow(dlg, TRUE);
  Paint("presparams-before.png");
  uint32_t back = 0x336699;
  EXPECT_TRUE(WinSetPresParam(dlg, PP_BACKGROUNDCOLOR, sizeof back, &back));
  Paint("presparams-after.png");
  EXPECT_EQ(0x336699u, Pel(plain, 60, 10));
  EXPECT_EQ(0xFFFFC0u, Pel(Item(103), 150, 4));  // its own stays
  // CLR_DEFAULT of its own gives a control its own colour back, not the layer's black.
  int32_t dflt = CLR_DEFAULT;
  EXPECT_TRUE(WinSetPresParam(plain, PP_BACKGROUNDCOLORINDEX, sizeof dflt, &dflt));
  Paint("presparams-default.png");
  EXPECT_EQ(0xFFFFFFu, Pel(plain, 60, 10)) << std::hex << "an entry field's own white";

  uint32_t v = 1;
  EXPECT_FALSE(WinSetPresParam(0x80FFFFF0u, PP_FOREGROUNDCOLOR, 4, &v));
  EXPECT_FALSE(WinSetPresParam(plain, PP_FOREGROUNDCOLOR, 0, &v));
  EXPECT_FALSE(WinRemovePresParam(0x80FFFFF0u, PP_FOREGROUNDCOLOR));
  ULONG id = 7;
  EXPECT_EQ(0u, WinQueryPresParam(0x80FFFFF0u, PP_FOREGROUNDCOLOR, 0, &id, 4, &v, 0));
  EXPECT_EQ(0u, id);
  EXPECT_EQ(0u, WinQueryPresParam(plain, PP_FONTNAMESIZE, 0, &id, 4, &v, 0x100));
  // A buffer smaller than the value takes what fits.
  char two[2] = {};
  EXPECT_EQ(2u, WinQueryPresParam(plain, PP_FONTNAMESIZE, 0, &id, 2, two, 0));
  EXPECT_EQ('1', two[0]);
  EXPECT_EQ('2', two[1]);
}

// The PRESPARAMS block of WinCreateWindow is read no further than its size: a record that
// claims more bytes than the block holds is dropped, the ones before it kept.
TEST_F(PresParams, CreateBlockReadWithinItsSize) {
  std::vector<uint8_t> block;
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) block.push_back(uint8_t(v >> (8 * i)));
  };
  put(0);
  put(PP_FOREGROUNDCOLOR);
  put(4);
  put(0x112233);
  put(PP_BACKGROUNDCOLOR);
  put(1000);  // runs past the end
  put(0x445566);
  uint32_t cb = uint32_t(block.size() - 4);
  std::memcpy(block.data(), &cb, 4);
  HWND h = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1,
                           nullptr, block.data());
  ASSERT_NE(h, 0u);
  uint32_t got = 0;
  ULONG id = 0;
  EXPECT_EQ(4u, WinQueryPresParam(h, PP_FOREGROUNDCOLOR, 0, &id, 4, &got, 0));
  EXPECT_EQ(0x112233u, got);
  EXPECT_EQ(0u, WinQueryPresParam(h, PP_BACKGROUNDCOLOR, 0, &id, 4, &got, 0));
  // The window answers what it kept as a block of its own.
  WNDPARAMS wp{};
  wp.fsStatus = WPM_CBPRESPARAMS;
  EXPECT_TRUE(WinSendMsg(h, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), 0));
  EXPECT_EQ(16u, wp.cbPresParams);
  std::vector<uint8_t> kept(32, 0xEE);
  wp.fsStatus = WPM_PRESPARAMS;
  wp.pPresParams = kept.data();
  EXPECT_TRUE(WinSendMsg(h, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), 0));
  std::vector<uint8_t> want(block.begin(), block.begin() + 16);
  want[0] = 12;  // its size: the one record
  EXPECT_EQ(want, std::vector<uint8_t>(kept.begin(), kept.begin() + 16));
  EXPECT_EQ(0xEE, kept[16]);
  WinDestroyWindow(h);
}

// The old face names as fontconfig families.
TEST(FontNames, MappedToFamilies) {
  struct Case {
    const char* font;
    const char* want;
  } cases[] = {
      {"10.System Monospaced", "10.monospace"},
      {"8.System VIO", "8.monospace"},
      {"10.courier.Bold", "10.monospace.Bold"},
      {"8.Helv", "8.sans-serif"},
      {"9.WarpSans.Bold.Italic", "9.sans-serif.Bold.Italic"},
      {"12.Tms Rmn.Italic", "12.serif.Italic"},
      {"9.DejaVu Sans", "9.DejaVu Sans"},
      {"10.Helvetica Narrow", "10.Helvetica Narrow"},
      {"Courier", "Courier"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, pmwin::controls::MapFontName(c.font)) << c.font;
}

}  // namespace

// A new font set on the dialog reaches the list box that takes it: it counts its rows again,
// so the keyboard keeps the item it moves to inside the box.
TEST_F(PresParams, AListBoxCountsItsRowsAgainForANewFont) {
  HWND dlg = Open(kOrders);
  ASSERT_NE(dlg, 0u);
  HWND lb = Item(102);
  for (int i = 0; i < 40; ++i)
    WinSendMsg(lb, LM_INSERTITEM, MPFROMLONG(LIT_END),
               MPFROMP(("item " + std::to_string(i)).c_str()));
  WinShowWindow(dlg, TRUE);
  Paint("presparams-rows-before.png");
  WinSendMsg(lb, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  const char big[] = "24.Helv";
  EXPECT_TRUE(WinSetPresParam(dlg, PP_FONTNAMESIZE, sizeof big, const_cast<char*>(big)));
  Paint("presparams-rows-after.png");
  // Down, one row at a time, from the top item: the top index moves once the cursor passes
  // the last row that shows, which with 24-point rows is a few rows down, not the ten or so
  // of the 8-point font measured before.
  WinSetFocus(HWND_DESKTOP, lb);
  WinSendMsg(lb, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 0), MPFROM2SHORT(0, VK_HOME));
  ASSERT_EQ(0, LONGFROMMR(WinSendMsg(lb, LM_QUERYTOPINDEX, 0, 0)));
  int downs = 0;
  while (downs < 40 && LONGFROMMR(WinSendMsg(lb, LM_QUERYTOPINDEX, 0, 0)) == 0) {
    WinSendMsg(lb, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 0), MPFROM2SHORT(0, VK_DOWN));
    ++downs;
  }
  LONG rowHeight = pmwin::controls::LineHeight(lb) + 2;
  SWP swp{};
  WinQueryWindowPos(lb, &swp);
  EXPECT_LE(downs, swp.cy / rowHeight + 1) << "rows of the new font: " << rowHeight << " pels";
}
