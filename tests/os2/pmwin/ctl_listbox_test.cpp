// The list box through its messages: a table of cases, each a starting list, one message
// and the answer and list expected after it.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "ctl_fixture.h"
#include "pmwin/controls/items.h"

using namespace ctltest;

namespace {

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  std::string cur;
  for (char c : s) {
    if (c == '|') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

std::string ItemText(HWND lb, LONG i) {
  LONG n = LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMTEXTLENGTH, MPL(i), 0));
  if (n < 0) return "<error>";
  std::string s(static_cast<size_t>(n) + 1, '\0');
  LBITEMTEXT t{&s[0], static_cast<ULONG>(n) + 1};
  LONG got = LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMTEXT, MPL(i), MPFROMP(&t)));
  s.resize(static_cast<size_t>(got));
  return s;
}

std::string Items(HWND lb) {
  LONG n = LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMCOUNT, 0, 0));
  std::string out;
  for (LONG i = 0; i < n; ++i) out += (i ? "|" : "") + ItemText(lb, i);
  return out;
}

void Fill(HWND lb, const std::string& items) {
  for (const std::string& s : Split(items))
    WinSendMsg(lb, LM_INSERTITEM, MPL(LIT_END), MPFROMP(s.c_str()));
}

struct LbCase {
  const char* name;
  const char* before;
  ULONG msg;
  LONG mp1;
  const char* text;    // the second parameter: a text, or null for 0
  LONG expect;
  const char* after;
};

const LbCase kCases[] = {
    {"append", "B|D", LM_INSERTITEM, LIT_END, "E", 2, "B|D|E"},
    {"insert first", "B|D", LM_INSERTITEM, 0, "A", 0, "A|B|D"},
    {"insert at count appends", "B|D", LM_INSERTITEM, 2, "E", 2, "B|D|E"},
    {"insert past the end", "B|D", LM_INSERTITEM, 3, "E", LIT_ERROR, "B|D"},
    {"insert at -4", "B|D", LM_INSERTITEM, -4, "E", LIT_ERROR, "B|D"},
    {"insert no text", "B|D", LM_INSERTITEM, LIT_END, nullptr, LIT_ERROR, "B|D"},
    {"insert empty text", "B", LM_INSERTITEM, LIT_END, "", 1, "B|"},
    {"sorted ascending", "B|D", LM_INSERTITEM, LIT_SORTASCENDING, "C", 1, "B|C|D"},
    {"ascending into empty", "", LM_INSERTITEM, LIT_SORTASCENDING, "C", 0, "C"},
    {"ascending at the end", "B|D", LM_INSERTITEM, LIT_SORTASCENDING, "e", 2, "B|D|e"},
    {"ascending ignores case", "apple|cherry", LM_INSERTITEM, LIT_SORTASCENDING, "Banana", 1,
     "apple|Banana|cherry"},
    {"ascending: upper case first among equals", "apple|Banana", LM_INSERTITEM,
     LIT_SORTASCENDING, "Apple", 0, "Apple|apple|Banana"},
    {"ascending: lower case after", "Apple|banana", LM_INSERTITEM, LIT_SORTASCENDING, "apple",
     1, "Apple|apple|banana"},
    {"ascending: after equal items", "a|b", LM_INSERTITEM, LIT_SORTASCENDING, "a", 1, "a|a|b"},
    {"ascending: prefix first", "abc|abd", LM_INSERTITEM, LIT_SORTASCENDING, "ab", 0,
     "ab|abc|abd"},
    {"ascending: '_' after letters folded", "A|Z", LM_INSERTITEM, LIT_SORTASCENDING, "_", 2,
     "A|Z|_"},
    {"sorted descending", "D|B", LM_INSERTITEM, LIT_SORTDESCENDING, "C", 1, "D|C|B"},
    {"descending ignores case", "d|b", LM_INSERTITEM, LIT_SORTDESCENDING, "C", 1, "d|C|b"},
    {"descending at the end", "D|B", LM_INSERTITEM, LIT_SORTDESCENDING, "A", 2, "D|B|A"},
    {"delete", "a|b|c", LM_DELETEITEM, 1, nullptr, 2, "a|c"},
    {"delete past the end", "a|b|c", LM_DELETEITEM, 3, nullptr, LIT_ERROR, "a|b|c"},
    {"delete -1", "a|b|c", LM_DELETEITEM, -1, nullptr, LIT_ERROR, "a|b|c"},
    {"delete all", "a|b|c", LM_DELETEALL, 0, nullptr, TRUE, ""},
    {"set text", "a|b", LM_SETITEMTEXT, 1, "x", TRUE, "a|x"},
    {"set text past the end", "a|b", LM_SETITEMTEXT, 2, "x", FALSE, "a|b"},
    {"count", "a|b|c", LM_QUERYITEMCOUNT, 0, nullptr, 3, "a|b|c"},
    {"count empty", "", LM_QUERYITEMCOUNT, 0, nullptr, 0, ""},
    {"text length", "a|hello", LM_QUERYITEMTEXTLENGTH, 1, nullptr, 5, "a|hello"},
    {"text length of an empty item", "|x", LM_QUERYITEMTEXTLENGTH, 0, nullptr, 0, "|x"},
    {"text length past the end", "a", LM_QUERYITEMTEXTLENGTH, 1, nullptr, LIT_ERROR, "a"},
    {"text length -1", "a", LM_QUERYITEMTEXTLENGTH, -1, nullptr, LIT_ERROR, "a"},
    {"top index", "a|b|c", LM_SETTOPINDEX, 2, nullptr, TRUE, "a|b|c"},
    {"top index past the end", "a|b|c", LM_SETTOPINDEX, 3, nullptr, FALSE, "a|b|c"},
    {"top index of empty", "", LM_QUERYTOPINDEX, 0, nullptr, LIT_NONE, ""},
    {"top index at first", "a|b", LM_QUERYTOPINDEX, 0, nullptr, 0, "a|b"},
    {"no selection", "a|b", LM_QUERYSELECTION, LIT_FIRST, nullptr, LIT_NONE, "a|b"},
    {"select past the end", "a|b", LM_SELECTITEM, 2, nullptr, FALSE, "a|b"},
};

class ListBox : public Controls {
 protected:
  HWND Make(ULONG style = 0) { return Controls::Make(WC_LISTBOX, style); }
};

TEST_F(ListBox, Messages) {
  for (const LbCase& c : kCases) {
    HWND lb = Make();
    ASSERT_NE(lb, 0u);
    Fill(lb, c.before);
    LONG got = LONGFROMMR(WinSendMsg(lb, c.msg, MPL(c.mp1), MPFROMP(c.text)));
    EXPECT_EQ(got, c.expect) << c.name << ": answer";
    EXPECT_EQ(Items(lb), c.after) << c.name << ": items";
    WinDestroyWindow(lb);
  }
}

struct SearchCase {
  const char* name;
  const char* items;
  LONG start;
  ULONG flags;
  const char* text;
  LONG expect;
};

const SearchCase kSearches[] = {
    {"exact", "ab|abc|x", LIT_FIRST, 0, "abc", 1},
    {"exact is whole", "abcd|x", LIT_FIRST, 0, "abc", LIT_NONE},
    {"exact ignores case", "x|ABC", LIT_FIRST, 0, "abc", 1},
    {"case sensitive", "ABC|abc", LIT_FIRST, LSS_CASESENSITIVE, "abc", 1},
    {"prefix", "xab|abcd", LIT_FIRST, LSS_PREFIX, "AB", 1},
    {"substring", "q|xxABCxx", LIT_FIRST, LSS_SUBSTRING, "abc", 1},
    {"substring no match", "q|xxABxx", LIT_FIRST, LSS_SUBSTRING, "abc", LIT_NONE},
    {"begins at the start", "ab|x|abc", 1, LSS_PREFIX, "ab", 2},
    {"the start item first", "ab|x|abc", 2, LSS_PREFIX, "ab", 2},
    {"wraps to the first", "ab|x|q", 1, LSS_PREFIX, "ab", 0},
    {"start past the end: from the first", "x|ab|ab", 3, LSS_PREFIX, "ab", 1},
    {"negative start", "ab|x", -2, LSS_PREFIX, "ab", LIT_ERROR},
    {"backward from the start", "ab|x|ab|x", 3, LSS_PREFIX | LSS_BACKWARD, "ab", 2},
    {"backward wraps to the last", "x|x|ab|x", 1, LSS_PREFIX | LSS_BACKWARD, "ab", 2},
    {"backward from LIT_FIRST: the last", "ab|x|ab", LIT_FIRST, LSS_BACKWARD, "ab", 2},
    {"accents compared as they are", "\xC3\xA9t\xC3\xA9", LIT_FIRST, 0, "\xC3\x89T\xC3\x89",
     LIT_NONE},
    {"empty list", "", LIT_FIRST, 0, "a", LIT_NONE},
};

TEST_F(ListBox, Search) {
  for (const SearchCase& c : kSearches) {
    HWND lb = Make();
    Fill(lb, c.items);
    LBSEARCH s{c.flags, c.text};
    LONG got = LONGFROMMR(WinSendMsg(lb, LM_SEARCHSTRING, MPL(c.start), MPFROMP(&s)));
    EXPECT_EQ(got, c.expect) << c.name;
    WinDestroyWindow(lb);
  }
}

// Selections: a list of steps (select or deselect an index), then the selected indexes.
struct SelCase {
  const char* name;
  bool multiple;
  std::vector<std::pair<LONG, bool>> steps;
  std::vector<LONG> selected;
};

TEST_F(ListBox, Selection) {
  const SelCase cases[] = {
      {"single: one", false, {{1, true}}, {1}},
      {"single: the last one wins", false, {{1, true}, {3, true}}, {3}},
      {"single: deselect", false, {{1, true}, {1, false}}, {}},
      {"single: none clears", false, {{2, true}, {LIT_NONE, false}}, {}},
      {"multiple: several", true, {{1, true}, {3, true}, {0, true}}, {0, 1, 3}},
      {"multiple: deselect one", true, {{1, true}, {3, true}, {1, false}}, {3}},
      {"multiple: none clears", true, {{1, true}, {3, true}, {LIT_NONE, false}}, {}},
  };
  for (const SelCase& c : cases) {
    HWND lb = Make(c.multiple ? LS_MULTIPLESEL : 0);
    Fill(lb, "a|b|c|d");
    for (auto& st : c.steps)
      EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_SELECTITEM, MPL(st.first), MPL(st.second))), TRUE)
          << c.name;
    std::vector<LONG> got;
    for (LONG i = LONGFROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPL(LIT_FIRST), 0)); i != LIT_NONE;
         i = LONGFROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPL(i), 0)))
      got.push_back(i);
    EXPECT_EQ(got, c.selected) << c.name;
    WinDestroyWindow(lb);
  }
}

TEST_F(ListBox, SelectionFollowsItsItemAcrossInsertAndDelete) {
  HWND lb = Make();
  Fill(lb, "a|b|c");
  WinSendMsg(lb, LM_SELECTITEM, MPL(1), MPL(TRUE));
  WinSendMsg(lb, LM_INSERTITEM, MPL(0), MPFROMP("first"));
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPL(LIT_FIRST), 0)), 2);
  WinSendMsg(lb, LM_DELETEITEM, MPL(2), 0);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPL(LIT_FIRST), 0)), LIT_NONE);
}

TEST_F(ListBox, QueryItemTextCutsToTheBufferAndKeepsZeroBytes) {
  HWND lb = Make();
  const char raw[] = {'a', '\0', 'b', 'c'};
  LBITEMTEXT in{const_cast<char*>(raw), sizeof raw};
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_INSERTITEMLEN, MPL(LIT_END), MPFROMP(&in))), 0);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMTEXTLENGTH, MPL(0), 0)), 4);
  EXPECT_EQ(ItemText(lb, 0), std::string(raw, 4));

  char buf[3] = {'x', 'x', 'x'};
  LBITEMTEXT small{buf, sizeof buf};
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMTEXT, MPL(0), MPFROMP(&small))), 2);
  EXPECT_EQ(std::string(buf, 3), std::string("a\0\0", 3));
  // A missing item leaves the buffer alone and answers 0.
  char keep[4] = "zz";
  LBITEMTEXT none{keep, sizeof keep};
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMTEXT, MPL(5), MPFROMP(&none))), 0);
  EXPECT_STREQ(keep, "zz");

  std::string big(100000, 'q');
  WinSendMsg(lb, LM_INSERTITEM, MPL(LIT_END), MPFROMP(big.c_str()));
  EXPECT_EQ(ItemText(lb, 1), big);
}

TEST_F(ListBox, ItemHandles) {
  HWND lb = Make();
  Fill(lb, "a|b");
  int here = 0;
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_SETITEMHANDLE, MPL(1), MPFROMP(&here))), TRUE);
  EXPECT_EQ(PVOIDFROMMR(WinSendMsg(lb, LM_QUERYITEMHANDLE, MPL(1), 0)), &here);
  EXPECT_EQ(PVOIDFROMMR(WinSendMsg(lb, LM_QUERYITEMHANDLE, MPL(0), 0)), nullptr);
  EXPECT_EQ(PVOIDFROMMR(WinSendMsg(lb, LM_QUERYITEMHANDLE, MPL(2), 0)), nullptr);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_SETITEMHANDLE, MPL(2), MPFROMP(&here))), FALSE);
  // The handle stays with its item when another goes in before it.
  WinSendMsg(lb, LM_INSERTITEM, MPL(0), MPFROMP("z"));
  EXPECT_EQ(PVOIDFROMMR(WinSendMsg(lb, LM_QUERYITEMHANDLE, MPL(2), 0)), &here);
}

// Positions above 65535 reach their own items: nothing wraps at 16 bits.
TEST_F(ListBox, SeventyThousandItems) {
  HWND lb = Make();
  const LONG n = 70001;
  for (LONG i = 0; i < n; ++i) {
    std::string s = "item " + std::to_string(i);
    ASSERT_EQ(LONGFROMMR(WinSendMsg(lb, LM_INSERTITEM, MPL(LIT_END), MPFROMP(s.c_str()))), i);
  }
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMCOUNT, 0, 0)), n);
  EXPECT_EQ(ItemText(lb, 70000), "item 70000");
  EXPECT_EQ(ItemText(lb, 70000 - 65536), "item 4464");
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_INSERTITEM, MPL(70000), MPFROMP("new"))), 70000);
  EXPECT_EQ(ItemText(lb, 70000), "new");
  EXPECT_EQ(ItemText(lb, 70001), "item 70000");
  EXPECT_EQ(ItemText(lb, 4464), "item 4464");
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_SETTOPINDEX, MPL(69999), 0)), TRUE);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYTOPINDEX, 0, 0)), 69999);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_SELECTITEM, MPL(69998), MPL(TRUE))), TRUE);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPL(LIT_FIRST), 0)), 69998);
  LBSEARCH s{0, "item 69990"};
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_SEARCHSTRING, MPL(LIT_FIRST), MPFROMP(&s))), 69990);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_DELETEITEM, MPL(70000), 0)), n);
  EXPECT_EQ(ItemText(lb, 70000), "item 70000");
}

// Many sorted insertions in random order come out in order, every item kept once.
TEST_F(ListBox, SortedInsertionKeepsOrder) {
  for (bool descending : {false, true}) {
    HWND lb = Make();
    std::mt19937 rng(7);
    const char letters[] = "aAbBzZ_09";
    std::vector<std::string> want;
    for (int i = 0; i < 5000; ++i) {
      std::string s;
      for (int k = rng() % 4; k >= 0; --k) s += letters[rng() % (sizeof letters - 1)];
      want.push_back(s);
      WinSendMsg(lb, LM_INSERTITEM, MPL(descending ? LIT_SORTDESCENDING : LIT_SORTASCENDING),
                 MPFROMP(s.c_str()));
    }
    std::vector<std::string> got;
    for (LONG i = 0; i < 5000; ++i) got.push_back(ItemText(lb, i));
    for (size_t i = 1; i < got.size(); ++i) {
      int c = pmwin::controls::CompareItemText(got[i - 1], got[i]);
      ASSERT_TRUE(descending ? c >= 0 : c <= 0)
          << (descending ? "descending" : "ascending") << " at " << i << ": '" << got[i - 1]
          << "' then '" << got[i] << "'";
    }
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    WinDestroyWindow(lb);
  }
}

TEST_F(ListBox, NotifiesItsOwner) {
  HWND lb = Make();
  Fill(lb, "a|b|c");
  WinSendMsg(lb, LM_SELECTITEM, MPL(1), MPL(TRUE));
  WinSendMsg(lb, LM_SELECTITEM, MPL(1), MPL(TRUE));  // no change, no notification
  // Keys as the display driver delivers them: down moves the selection, enter is LN_ENTER.
  WinSendMsg(lb, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 0), MPFROM2SHORT(0, VK_DOWN));
  WinSendMsg(lb, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 0), MPFROM2SHORT(0, VK_ENTER));
  std::vector<std::pair<USHORT, USHORT>> got;
  for (const Event& e : Events())
    if (e.msg == WM_CONTROL && (e.code == LN_SELECT || e.code == LN_ENTER))
      got.push_back({e.id, e.code});
  std::vector<std::pair<USHORT, USHORT>> want = {{101, LN_SELECT}, {101, LN_SELECT},
                                                 {101, LN_ENTER}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPL(LIT_FIRST), 0)), 2);
  // A tab goes on to the owner, which is how a dialog moves the focus.
  Events().clear();
  WinSendMsg(lb, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 0), MPFROM2SHORT(0, VK_TAB));
  EXPECT_TRUE(Events().empty());
}

TEST_F(ListBox, PointerSelectsTheRowUnderIt) {
  HWND lb = Make(LS_MULTIPLESEL);
  Fill(lb, "a|b|c");
  RECTL rc;
  WinQueryWindowRect(lb, &rc);
  // Rows run down from the top edge: the second row is a row height and a bit below it.
  FONTMETRICS fm{};
  HPS hps = WinGetPS(lb);
  pmgpi::SetFont(hps, "9.DejaVu Sans");
  GpiQueryFontMetrics(hps, sizeof fm, &fm);
  WinReleasePS(hps);
  LONG row = fm.lMaxBaselineExt + 2;
  LONG y = rc.yTop - 3 - row - row / 2;
  WinSendMsg(lb, WM_BUTTON1DOWN, MPFROM2SHORT(20, y), 0);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPL(LIT_FIRST), 0)), 1);
  WinSendMsg(lb, WM_BUTTON1DOWN, MPFROM2SHORT(20, y), 0);  // toggles off again
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPL(LIT_FIRST), 0)), LIT_NONE);
}

TEST_F(ListBox, PaintsTextAndSelection) {
  HWND lb = Make();
  Fill(lb, "Hello|World");
  // The list box sits at (10, 10), 150 by 120; rows start at its top edge.
  LONG top = 10 + 120 - 3;
  LONG row = 0;
  {
    FONTMETRICS fm{};
    HPS hps = WinGetPS(lb);
    pmgpi::SetFont(hps, "9.DejaVu Sans");
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    row = fm.lMaxBaselineExt + 2;
  }
  EXPECT_GT(DarkPels(14, top - row, 80, top), 20) << "text of the first row";
  EXPECT_EQ(DarkPels(14, 15, 150, top - 2 * row - 2), 0) << "nothing below the last row";
  WinSendMsg(lb, LM_SELECTITEM, MPL(1), MPL(TRUE));
  EXPECT_EQ(Pel(150, top - row - row / 2), 0x3366CCu) << "selection highlight of row 2";
  EXPECT_EQ(Pel(150, top - row / 2), 0xFFFFFFu) << "row 1 not highlighted";
}

}  // namespace

namespace {

// A list box item or a static text of a megabyte lays out only what can show, and shows
// what a text just long enough to overflow the control shows. Each row: the control, its
// style, a huge text and a short one (still wider than the control) that look the same
// in it; an empty short text: no pel comparison, only something drawn.
struct LongTextCase {
  const char* name;
  bool listBox;
  ULONG style;  // of a static
  std::string huge, shortText;
};

TEST_F(Controls, LongTextsLayOutOnlyWhatShows) {
  const size_t big = 1 << 20;
  const std::string latin1(big, '\xE9');  // no UTF-8: each byte a character of its own
  std::string greek;
  for (size_t i = 0; i < big / 2; ++i) greek += "\xCE\xA9";
  std::string greekShort;
  for (int i = 0; i < 100; ++i) greekShort += "\xCE\xA9";
  const LongTextCase cases[] = {
      {"list box item", true, 0, "start" + std::string(big, 'W'), "start" + std::string(100, 'W')},
      {"list box item, Greek", true, 0, greek, greekShort},
      {"list box item, Latin-1", true, 0, latin1, std::string(100, '\xE9')},
      {"static, left", false, SS_TEXT | DT_LEFT | DT_VCENTER, "start" + std::string(big, 'W'),
       "start" + std::string(100, 'W')},
      {"static, right", false, SS_TEXT | DT_RIGHT | DT_VCENTER, std::string(big, 'W') + "end",
       std::string(100, 'W') + "end"},
      {"static, centred", false, SS_TEXT | DT_CENTER | DT_VCENTER, std::string(big, 'W'), ""},
      {"group box label", false, SS_GROUPBOX, "start" + std::string(big, 'W'),
       "start" + std::string(100, 'W')},
  };
  auto paint = [&](const LongTextCase& c, const std::string& text, size_t* laidOut) {
    HWND h;
    if (c.listBox) {
      h = Make(WC_LISTBOX, 0);
      LBITEMTEXT t{const_cast<char*>(text.data()), ULONG(text.size())};
      WinSendMsg(h, LM_INSERTITEMLEN, MPL(LIT_END), MPFROMP(&t));
    } else {
      h = Make(WC_STATIC, c.style);
      WinSetWindowText(h, text.c_str());
    }
    pmgpi::LongestLaidOut(true);
    Pel(0, 0);
    *laidOut = pmgpi::LongestLaidOut();
    // The control sits at (10, 10), 150 by 120.
    std::vector<ULONG> pels;
    HDC hdc = WinQueryWindowDC(owner_);
    for (LONG y = 10; y < 130; ++y)
      for (LONG x = 10; x < 160; ++x) {
        ULONG argb = 0;
        pmgpi::QueryPel(hdc, x, y, &argb);
        pels.push_back(argb);
      }
    if (c.listBox) {
      // And the item reads back whole.
      EXPECT_EQ(LONGFROMMR(WinSendMsg(h, LM_QUERYITEMTEXTLENGTH, MPL(0), 0)), LONG(text.size()))
          << c.name;
    }
    WinDestroyWindow(h);
    return pels;
  };
  for (const LongTextCase& c : cases) {
    size_t laidOut = 0;
    std::vector<ULONG> got = paint(c, c.huge, &laidOut);
    EXPECT_LT(laidOut, 4096u) << c.name << ": bytes laid out for a text of " << c.huge.size();
    ULONG back = got.front();
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](ULONG p) { return p != back; }))
        << c.name << ": something is drawn";
    if (c.shortText.empty()) continue;
    std::vector<ULONG> want = paint(c, c.shortText, &laidOut);
    EXPECT_TRUE(got == want) << c.name << ": the huge text shows what the short one shows";
  }
}

// With more items than rows, a scroll bar on the right: its arrows move the top index by
// one, the track by a page, and the rows stay clear of it.
TEST_F(ListBox, ScrollBar) {
  HWND lb = Make();
  for (int i = 0; i < 40; ++i) {
    std::string s = "row " + std::to_string(i);
    WinSendMsg(lb, LM_INSERTITEM, MPL(LIT_END), MPFROMP(s.c_str()));
  }
  // The list box is 150 by 120; the bar is the right 14 pels inside the 2-pel edge.
  LONG barX = 150 - 2 - 7;
  auto top = [&] { return LONGFROMMR(WinSendMsg(lb, LM_QUERYTOPINDEX, 0, 0)); };
  WinSendMsg(lb, WM_BUTTON1DOWN, MPFROM2SHORT(barX, 5), 0);   // the down arrow
  EXPECT_EQ(top(), 1);
  WinSendMsg(lb, WM_BUTTON1DOWN, MPFROM2SHORT(barX, 114), 0); // the up arrow
  EXPECT_EQ(top(), 0);
  auto scrolls = [] {
    int n = 0;
    for (const Event& e : Events()) n += e.msg == WM_CONTROL && e.code == LN_SCROLL;
    return n;
  };
  EXPECT_EQ(scrolls(), 2);
  WinSendMsg(lb, WM_BUTTON1DOWN, MPFROM2SHORT(barX, 114), 0); // already at the top
  EXPECT_EQ(top(), 0);
  EXPECT_EQ(scrolls(), 2) << "no move, no notification";
  WinSendMsg(lb, WM_BUTTON1DOWN, MPFROM2SHORT(barX, 20), 0);  // the track below the thumb
  LONG page = top();
  EXPECT_GT(page, 3);
  for (int i = 0; i < 20; ++i) WinSendMsg(lb, WM_BUTTON1DOWN, MPFROM2SHORT(barX, 20), 0);
  EXPECT_EQ(top(), 40 - page) << "the last page ends with the last item";
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPL(LIT_FIRST), 0)), LIT_NONE)
      << "pressing the bar selects nothing";
  EXPECT_GT(DarkPels(10 + barX - 3, 10 + 110, 10 + barX + 4, 10 + 118), 3) << "the up arrow";
}

}  // namespace

namespace {

// The path a script's calls take: the list box lives on a thread that runs a message loop,
// and another thread sends it items and reads them back through the records of os2ctl.h.
TEST(ListBoxAcrossThreads, SendsFromAnotherThread) {
  HWND lb = 0;
  std::mutex m;
  std::condition_variable cv;
  std::thread ui([&] {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "ui", 0, 0, 0, 200, 200, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND made = WinCreateWindow(frame, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 180, 180, frame,
                                HWND_TOP, 101, nullptr, nullptr);
    {
      std::lock_guard<std::mutex> lock(m);
      lb = made;
    }
    cv.notify_all();
    QMSG q;
    while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return lb != 0; });
  }
  for (int i = 999; i >= 0; --i) {
    char text[16];
    std::snprintf(text, sizeof text, "n%04d", i);
    WinSendMsg(lb, LM_INSERTITEM, MPL(LIT_SORTASCENDING), MPFROMP(text));
  }
  EXPECT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMCOUNT, 0, 0)), 1000);
  EXPECT_EQ(ItemText(lb, 0), "n0000");
  EXPECT_EQ(ItemText(lb, 999), "n0999");
  WinPostMsg(lb, WM_QUIT, 0, 0);
  ui.join();
  EXPECT_FALSE(WinIsWindow(0, lb));
}

}  // namespace

namespace {

// Random insertions, deletions, text changes and reads at random positions, checked step by
// step against a plain vector: the list box keeps its items in blocks and remembers where it
// last looked, and this walks every way in and out of both.
// The item store alone against a plain vector, through many blocks: sorted insertions
// answer the position a linear search finds, and long runs of deletions empty whole blocks,
// so the counts of the blocks that remain must still find every position.
TEST(ItemStore, MatchesAPlainListAcrossBlocksComingAndGoing) {
  pmwin::controls::LbItems items;
  std::vector<std::string> model;
  std::mt19937 rng(5);
  auto check = [&](const char* when) {
    ASSERT_EQ(items.count(), int32_t(model.size())) << when;
    for (size_t i = 0; i < model.size(); ++i)
      ASSERT_EQ(items.at(int32_t(i))->text, model[i]) << when << ", item " << i;
    // Out of order too, so lookups do not only walk from the last one.
    for (int k = 0; k < 200 && !model.empty(); ++k) {
      size_t i = rng() % model.size();
      ASSERT_EQ(items.at(int32_t(i))->text, model[i]) << when << ", item " << i;
    }
  };
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 6000; ++i) {
      // Short texts, long ones alike in their first eight bytes but for case, and zero
      // bytes: the cases where the first bytes alone cannot order two texts.
      std::string s = std::to_string(rng() % 100000);
      switch (rng() % 4) {
        case 0: s = (rng() % 2 ? "prefix12" : "PREFIX12") + s; break;
        case 1: s = std::string("ab\0", 3) + s; break;
        case 2: s = s.substr(0, 1 + rng() % 2); break;
        default: break;
      }
      auto at = std::upper_bound(model.begin(), model.end(), s, [](const std::string& a,
                                                                   const std::string& b) {
        return pmwin::controls::CompareItemText(a, b) < 0;
      });
      int32_t want = int32_t(at - model.begin());
      ASSERT_EQ(items.sortedPosition(s, false), want) << s;
      ASSERT_EQ(items.insertSorted(s, false), want) << s;
      model.insert(at, s);
    }
    check("after sorted insertions");
    // A run from the middle, longer than a block, then single items here and there.
    size_t from = model.size() / 3, run = 1500;
    for (size_t k = 0; k < run; ++k) ASSERT_TRUE(items.erase(int32_t(from)));
    model.erase(model.begin() + long(from), model.begin() + long(from + run));
    for (int k = 0; k < 500; ++k) {
      size_t i = rng() % model.size();
      ASSERT_TRUE(items.erase(int32_t(i)));
      model.erase(model.begin() + long(i));
    }
    check("after deletions");
  }
  // A new text for the last item and the first, still in order: insertions after them
  // must see the new texts, not the ones the items were inserted with.
  int32_t last = int32_t(model.size()) - 1;
  ASSERT_TRUE(items.setText(last, "~~~~~~~~~~"));
  EXPECT_EQ(items.sortedPosition("zzzzzzzzz9", false), last) << "before the new last text";
  ASSERT_TRUE(items.setText(0, ""));
  EXPECT_EQ(items.sortedPosition("", false), 1) << "after the new, empty, first text";
  EXPECT_FALSE(items.setText(last + 1, "x"));
  items.setText(last, model[size_t(last)]);
  items.setText(0, model[0]);
  EXPECT_FALSE(items.erase(int32_t(model.size())));
  EXPECT_EQ(items.at(-1), nullptr);
  EXPECT_EQ(items.at(int32_t(model.size())), nullptr);
  while (!model.empty()) {  // down to nothing, from the front: every block goes
    ASSERT_TRUE(items.erase(0));
    model.erase(model.begin());
  }
  EXPECT_EQ(items.count(), 0);
  EXPECT_EQ(items.insert(0, "again"), 0);
  EXPECT_EQ(items.insertSorted("b", true), 0);  // descending: "b" before "again"
  EXPECT_EQ(items.at(1)->text, "again");
}

TEST_F(ListBox, RandomEditsMatchAPlainList) {
  HWND lb = Make();
  std::vector<std::string> model;
  std::mt19937 rng(99);
  for (int step = 0; step < 20000; ++step) {
    LONG n = static_cast<LONG>(model.size());
    unsigned op = rng() % 10;
    if (op < 5 || n == 0) {
      LONG at = static_cast<LONG>(rng() % (n + 1));
      std::string s = "s" + std::to_string(step);
      ASSERT_EQ(LONGFROMMR(WinSendMsg(lb, LM_INSERTITEM, MPL(at), MPFROMP(s.c_str()))), at);
      model.insert(model.begin() + at, s);
    } else if (op < 7) {
      LONG at = static_cast<LONG>(rng() % n);
      ASSERT_EQ(LONGFROMMR(WinSendMsg(lb, LM_DELETEITEM, MPL(at), 0)), n - 1);
      model.erase(model.begin() + at);
    } else if (op < 8) {
      LONG at = static_cast<LONG>(rng() % n);
      std::string s = "t" + std::to_string(step);
      ASSERT_EQ(LONGFROMMR(WinSendMsg(lb, LM_SETITEMTEXT, MPL(at), MPFROMP(s.c_str()))), TRUE);
      model[at] = s;
    } else {
      LONG at = static_cast<LONG>(rng() % n);
      ASSERT_EQ(ItemText(lb, at), model[at]) << "step " << step << ", item " << at;
    }
  }
  ASSERT_EQ(LONGFROMMR(WinSendMsg(lb, LM_QUERYITEMCOUNT, 0, 0)), LONG(model.size()));
  for (LONG i = LONG(model.size()) - 1; i >= 0; --i) ASSERT_EQ(ItemText(lb, i), model[i]) << i;
}

}  // namespace

namespace {

// Items added below the visible rows leave the rows alone, but the thumb must shrink.
TEST_F(ListBox, ThumbFollowsItemsOutOfSight) {
  HWND lb = Make();
  auto add = [&](int count) {
    for (int i = 0; i < count; ++i) WinSendMsg(lb, LM_INSERTITEM, MPL(LIT_END), MPFROMP("x"));
  };
  // The thumb's length: the pels of the bar's middle column painted in the face colour.
  auto thumb = [&] {
    Pel(0, 0);
    HDC hdc = WinQueryWindowDC(owner_);
    int n = 0;
    for (LONG y = 10 + 2 + 14; y < 10 + 120 - 2 - 14; ++y) {
      ULONG argb = 0;
      pmgpi::QueryPel(hdc, 10 + 150 - 2 - 7, y, &argb);
      n += (argb & 0xFFFFFF) == 0xD4D4D4;
    }
    return n;
  };
  add(20);
  int before = thumb();
  EXPECT_GT(before, 8);
  add(60);
  int after = thumb();
  EXPECT_GT(after, 0);
  EXPECT_LT(after, before);
}

}  // namespace

namespace {

TEST_F(ListBox, TypingALetterFindsTheNextItemWithIt) {
  HWND lb = Make();
  Fill(lb, "apple|Banana|blueberry|cherry");
  auto type = [&](char c) {
    WinSendMsg(lb, WM_CHAR, MPFROM2SHORT(KC_CHAR, 0), MPFROM2SHORT(c, 0));
    return LONGFROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPL(LIT_FIRST), 0));
  };
  EXPECT_EQ(type('b'), 1);
  EXPECT_EQ(type('b'), 2);
  EXPECT_EQ(type('B'), 1) << "round the list";
  EXPECT_EQ(type('z'), 1) << "no item: the selection stays";
  EXPECT_EQ(type('a'), 0);
}

}  // namespace

namespace {

// Controls on several threads at once share only their measuring of text: each thread fills,
// types into and paints its own list box and entry field, and each picture comes out whole.
TEST(ControlsOnThreads, PaintAtTheSameTime) {
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  std::vector<ULONG> selected(kThreads, 0), text(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &selected, &text] {
      HAB hab = WinInitialize(0);
      HMQ hmq = WinCreateMsgQueue(hab, 0);
      HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "t", WS_VISIBLE, 0, 0, 200, 200, 0,
                                   HWND_TOP, 1, nullptr, nullptr);
      HWND lb = WinCreateWindow(frame, WC_LISTBOX, "", WS_VISIBLE, 10, 60, 180, 130, frame,
                                HWND_TOP, 101, nullptr, nullptr);
      HWND ef = WinCreateWindow(frame, WC_ENTRYFIELD, "", WS_VISIBLE, 10, 10, 180, 24, frame,
                                HWND_TOP, 102, nullptr, nullptr);
      for (int i = 0; i < 200; ++i) {
        std::string s = "thread " + std::to_string(t) + " item " + std::to_string(i);
        WinSendMsg(lb, LM_INSERTITEM, MPL(LIT_SORTDESCENDING), MPFROMP(s.c_str()));
        WinSendMsg(ef, WM_CHAR, MPFROM2SHORT(KC_CHAR, 0), MPFROM2SHORT('a' + i % 26, 0));
      }
      WinSendMsg(lb, LM_SELECTITEM, MPL(0), MPL(TRUE));
      std::string path =
          std::string(TV_BINARY_DIR) + "/ctl-test-thread-" + std::to_string(t) + ".png";
      WinTvSaveWindowPNG(frame, path.c_str());
      HDC hdc = WinQueryWindowDC(frame);
      ULONG argb = 0;
      pmgpi::QueryPel(hdc, 150, 60 + 130 - 4, &argb);  // the selected first row, clear of its text
      selected[t] = argb & 0xFFFFFF;
      int dark = 0;
      for (LONG x = 14; x < 186; ++x)
        for (LONG y = 14; y < 30; ++y) {
          pmgpi::QueryPel(hdc, x, y, &argb);
          dark += ((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF) < 3 * 0x60;
        }
      text[t] = static_cast<ULONG>(dark);
      WinDestroyWindow(frame);
      WinDestroyMsgQueue(hmq);
      WinTerminate(hab);
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(selected[t], 0x3366CCu) << "thread " << t;
    EXPECT_GT(text[t], 40u) << "thread " << t << ": the typed text";
  }
}

}  // namespace
