// The spin button through its messages: a table of steps, each with the answer and the
// window text expected after it.
#include "ctl_fixture.h"

using namespace ctltest;

namespace {

// One message and its outcome. Both parameters go through MPL as plain numbers, so a message that
// needs a real pointer cannot be a step; that is why a filled array is set up through SpinCase
// instead.
struct Step {
  ULONG msg;
  LONG mp1;
  LONG mp2;
  LONG expect;
  const char* text;   // the window text afterwards
};

// The steps of a case run on one control, so each starts from the value the step before it left. A
// refused step therefore repeats the previous text.
struct SpinCase {
  const char* name;
  std::vector<const char*> array;  // handed over with SPBM_SETARRAY first when not empty
  std::vector<Step> steps;
};

// Spinning wraps at both ends: five up from "blue", index 2 of 3, gives (2 + 5) % 3 = 1, "green",
// and four down from 4 in 1..10 reaches 0, one below the lower limit, so it gives 10.
// SPBM_SETLIMITS takes the upper limit first; an upper limit below the lower one is refused and
// changes nothing, while valid limits pull the current value inside, 7 becoming 5 for 1..5. The
// full LONG range holds 2^32 values, a count that does not fit in 32 bits, so the wrap there needs
// wider arithmetic.
const SpinCase kCases[] = {
    {"an array shows its first value", {"red", "green", "blue"}, {}},
    {"up and down through an array",
     {"red", "green", "blue"},
     {{SPBM_SPINUP, 1, 0, TRUE, "green"},
      {SPBM_SPINUP, 1, 0, TRUE, "blue"},
      {SPBM_SPINUP, 1, 0, TRUE, "red"},
      {SPBM_SPINDOWN, 1, 0, TRUE, "blue"},
      {SPBM_SPINUP, 5, 0, TRUE, "green"}}},
    {"current value of an array",
     {"a", "b", "c"},
     {{SPBM_SETCURRENTVALUE, 2, 0, TRUE, "c"},
      {SPBM_SETCURRENTVALUE, 3, 0, FALSE, "c"},
      {SPBM_SETCURRENTVALUE, -1, 0, FALSE, "c"}}},
    {"a range",
     {},
     {{SPBM_SETLIMITS, 10, 1, TRUE, "1"},
      {SPBM_SPINUP, 3, 0, TRUE, "4"},
      {SPBM_SPINDOWN, 4, 0, TRUE, "10"},
      {SPBM_SPINUP, 1, 0, TRUE, "1"},
      {SPBM_SETCURRENTVALUE, 7, 0, TRUE, "7"},
      {SPBM_SETCURRENTVALUE, 11, 0, FALSE, "7"},
      {SPBM_SETLIMITS, 1, 5, FALSE, "7"},
      {SPBM_SETLIMITS, 5, 1, TRUE, "5"}}},
    {"negative range", {}, {{SPBM_SETLIMITS, 5, -5, TRUE, "-5"}, {SPBM_SPINDOWN, 1, 0, TRUE, "5"}}},
    {"the whole 32-bit range wraps without overflow",
     {},
     {{SPBM_SETLIMITS, 0x7FFFFFFF, LONG(-0x7FFFFFFF - 1), TRUE, "-2147483648"},
      {SPBM_SPINDOWN, 1, 0, TRUE, "2147483647"},
      {SPBM_SPINUP, 1, 0, TRUE, "-2147483648"}}},
    {"an array replaces a range", {"x"}, {{SPBM_SPINUP, 1, 0, TRUE, "x"}}},
    {"no values yet", {}, {{SPBM_SPINUP, 1, 0, FALSE, ""}, {SPBM_SETCURRENTVALUE, 0, 0, FALSE, ""}}},
    {"an empty array", {}, {{SPBM_SETARRAY, 0, 0, TRUE, ""}, {SPBM_SPINUP, 1, 0, FALSE, ""}}},
};

class Spin : public Controls {};

// Each case gets a new control, so no array, limits or value carries over from one row to the
// next.
TEST_F(Spin, Messages) {
  for (const SpinCase& c : kCases) {
    HWND sb = Make(WC_SPINBUTTON, SPBS_MASTER, "", 100, 24);
    // A fatal check, because every later message needs the window; it ends the whole test, not
    // just this case.
    ASSERT_NE(sb, 0u);
    if (!c.array.empty()) {
      std::vector<PSZ> a;
      for (const char* s : c.array) a.push_back(const_cast<PSZ>(s));
      EXPECT_EQ(LONGFROMMR(WinSendMsg(sb, SPBM_SETARRAY, MPFROMP(a.data()), MPL(a.size()))), TRUE);
      EXPECT_EQ(WindowText(sb), c.array[0]) << c.name << ": first value";
    }
    int n = 0;
    for (const Step& s : c.steps) {
      // Counted before the checks, so the step numbers in failure messages start at 1.
      ++n;
      LONG got = LONGFROMMR(WinSendMsg(sb, s.msg, MPL(s.mp1), MPL(s.mp2)));
      EXPECT_EQ(got, s.expect) << c.name << ", step " << n << ": answer";
      EXPECT_EQ(WindowText(sb), s.text) << c.name << ", step " << n << ": text";
    }
    WinDestroyWindow(sb);
  }
}

TEST_F(Spin, KeepsItsOwnCopiesOfTheValues) {
  HWND sb = Make(WC_SPINBUTTON, SPBS_MASTER, "", 100, 24);
  std::vector<std::string> texts = {"one", "two"};
  std::vector<PSZ> a = {&texts[0][0], &texts[1][0]};
  WinSendMsg(sb, SPBM_SETARRAY, MPFROMP(a.data()), MPL(2));
  // The new text has the same length as the old, so it overwrites the very characters whose
  // address the control was given. A control that kept the pointers would now show "XXX".
  texts[0].assign("XXX");
  texts[1].assign("YYY");
  a.clear();
  EXPECT_EQ(WindowText(sb), "one");
  // The second value is first shown after its source has changed, which also catches copying put
  // off until a value is needed.
  WinSendMsg(sb, SPBM_SPINUP, MPL(1), 0);
  EXPECT_EQ(WindowText(sb), "two");
}

// More values than 16 bits count: the count is not cut, so the last value is reachable.
TEST_F(Spin, SeventyThousandValues) {
  HWND sb = Make(WC_SPINBUTTON, SPBS_MASTER, "", 100, 24);
  std::vector<std::string> texts;
  for (int i = 0; i < 70000; ++i) texts.push_back("v" + std::to_string(i));
  std::vector<PSZ> a;
  // Pointers are taken only once texts is complete, since a growing vector moves its strings and
  // would leave earlier pointers dangling.
  for (auto& t : texts) a.push_back(&t[0]);
  WinSendMsg(sb, SPBM_SETARRAY, MPFROMP(a.data()), MPL(a.size()));
  // One down from the first value wraps to the last. A count cut to 16 bits would be 70000 - 65536
  // = 4464, and the text would be "v4463".
  WinSendMsg(sb, SPBM_SPINDOWN, MPL(1), 0);
  EXPECT_EQ(WindowText(sb), "v69999");
  EXPECT_EQ(LONGFROMMR(WinSendMsg(sb, SPBM_SETCURRENTVALUE, MPL(66000), 0)), TRUE);
  EXPECT_EQ(WindowText(sb), "v66000");
  // Starts at a value no index can have, so a query that writes nothing is noticed. With a size of
  // 0 the query gives the index as a number, even for an array.
  LONG index = -1;
  EXPECT_EQ(LONGFROMMR(WinSendMsg(sb, SPBM_QUERYVALUE, MPFROMP(&index), MPL(0))), TRUE);
  EXPECT_EQ(index, 66000);
}

TEST_F(Spin, QueryValueAndSetText) {
  HWND sb = Make(WC_SPINBUTTON, SPBS_MASTER, "", 100, 24);
  WinSendMsg(sb, SPBM_SETLIMITS, MPL(100), MPL(0));
  EXPECT_TRUE(WinSetWindowText(sb, "42"));
  LONG v = 0;
  WinSendMsg(sb, SPBM_QUERYVALUE, MPFROMP(&v), MPL(0));
  EXPECT_EQ(v, 42);
  // Filled without a zero, so the string built from it ends properly only if the control writes
  // the terminator itself.
  char buf[2] = {'x', 'x'};
  WinSendMsg(sb, SPBM_QUERYVALUE, MPFROMP(buf), MPL(sizeof buf));
  EXPECT_EQ(std::string(buf), "4");  // cut to the buffer, with its zero
  EXPECT_FALSE(WinSetWindowText(sb, "101"));   // outside the range: refused, value kept
  EXPECT_FALSE(WinSetWindowText(sb, "4x"));
  EXPECT_EQ(WindowText(sb), "42");
  EXPECT_EQ(WinQueryWindowTextLength(sb), 2);
}

TEST_F(Spin, ArrowsAndKeysSpinAndNotify) {
  HWND sb = Make(WC_SPINBUTTON, SPBS_MASTER, "", 100, 24);
  const char* v[] = {"a", "b", "c"};
  WinSendMsg(sb, SPBM_SETARRAY, MPFROMP(v), MPL(3));
  // The arrows are at the right end: the upper half spins up, the lower half down.
  WinSendMsg(sb, WM_BUTTON1DOWN, MPFROM2SHORT(95, 18), 0);
  // The release ends the spin and accounts for the SPBN_ENDSPIN expected below.
  WinSendMsg(sb, WM_BUTTON1UP, MPFROM2SHORT(95, 18), 0);
  EXPECT_EQ(WindowText(sb), "b");
  WinSendMsg(sb, WM_BUTTON1DOWN, MPFROM2SHORT(95, 4), 0);
  WinSendMsg(sb, WM_BUTTON1UP, MPFROM2SHORT(95, 4), 0);
  EXPECT_EQ(WindowText(sb), "a");
  WinSendMsg(sb, WM_BUTTON1DOWN, MPFROM2SHORT(20, 12), 0);  // the field: no spin
  EXPECT_EQ(WindowText(sb), "a");
  // The key takes the same path as the lower arrow: from "a" it wraps down to "c".
  WinSendMsg(sb, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 0), MPFROM2SHORT(0, VK_DOWN));
  EXPECT_EQ(WindowText(sb), "c");
  std::vector<USHORT> got;
  for (const Event& e : Events())
    if (e.msg == WM_CONTROL && e.code >= SPBN_UPARROW && e.code <= SPBN_CHANGE) got.push_back(e.code);
  // Each click gives arrow, change, end of spin; the key gives only the first two, and the click
  // in the field none.
  std::vector<USHORT> want = {SPBN_UPARROW,   SPBN_CHANGE,    SPBN_ENDSPIN,   SPBN_DOWNARROW,
                              SPBN_CHANGE,    SPBN_ENDSPIN,   SPBN_DOWNARROW, SPBN_CHANGE};
  EXPECT_EQ(got, want);
}

TEST_F(Spin, PaintsTheValueAndArrows) {
  HWND sb = Make(WC_SPINBUTTON, SPBS_MASTER, "", 100, 24);
  // Measured before any value is set, so the dark pels counted later in the same rectangle must
  // come from the text.
  EXPECT_EQ(DarkPels(14, 14, 80, 30), 0) << "no value, no text";
  const char* v[] = {"88888"};
  WinSendMsg(sb, SPBM_SETARRAY, MPFROMP(v), MPL(1));
  EXPECT_GT(DarkPels(14, 14, 80, 30), 20) << "the value's text";
  EXPECT_GT(DarkPels(92, 22, 108, 32), 3) << "the up arrow";
  EXPECT_GT(DarkPels(92, 12, 108, 22), 3) << "the down arrow";
}

}  // namespace

namespace {

TEST_F(Spin, PadsWithZerosToTheTextLimit) {
  HWND sb = Make(WC_SPINBUTTON, SPBS_MASTER | SPBS_PADWITHZEROS, "", 100, 24);
  WinSendMsg(sb, SPBM_SETLIMITS, MPL(100), MPL(-5));
  // The limit is also the padded width, sign included: -5 becomes "-05" and 7 becomes "007", while
  // 100 already fills it.
  WinSendMsg(sb, SPBM_SETTEXTLIMIT, MPL(3), 0);
  EXPECT_EQ(WindowText(sb), "-05");
  WinSendMsg(sb, SPBM_SETCURRENTVALUE, MPL(7), 0);
  EXPECT_EQ(WindowText(sb), "007");
  WinSendMsg(sb, SPBM_SETCURRENTVALUE, MPL(100), 0);
  EXPECT_EQ(WindowText(sb), "100");
  EXPECT_TRUE(WinSetWindowText(sb, "8"));  // a value is read whatever its padding
  EXPECT_EQ(WindowText(sb), "008");
}

}  // namespace

namespace {

// What the user types is taken when it names a value; anything else puts the value back.
TEST_F(Spin, Typing) {
  // Without an array the value before typing is 5 in 0..100, with one it is "red"; those are the
  // texts that come back when the entry is refused. The first key replaces the old text, so typing
  // 42 shows "42" and not "542".
  struct Case {
    const char* name;
    ULONG style;
    bool array;
    const char* keys;      // '\n' is enter, '\b' backspace, '\x1b' escape
    const char* during;    // the window text before the last key
    const char* after;
    bool changed;          // SPBN_CHANGE sent
  } cases[] = {
      {"a number in range", 0, false, "42\n", "42", "42", true},
      {"out of range", 0, false, "420\n", "420", "5", false},
      {"backspace", 0, false, "429\b\n", "42", "42", true},
      {"escape", 0, false, "42\x1b", "42", "5", false},
      {"numeric only drops letters", SPBS_NUMERICONLY, false, "4x2\n", "42", "42", true},
      {"read only", SPBS_READONLY, false, "42\n", "5", "5", false},
      {"an entry of the array", 0, true, "blue\n", "blue", "blue", true},
      {"not an entry", 0, true, "pink\n", "pink", "red", false},
  };
  for (const Case& c : cases) {
    HWND sb = Make(WC_SPINBUTTON, SPBS_MASTER | c.style, "", 100, 24);
    const char* v[] = {"red", "green", "blue"};
    if (c.array) {
      WinSendMsg(sb, SPBM_SETARRAY, MPFROMP(v), MPL(3));
    } else {
      WinSendMsg(sb, SPBM_SETLIMITS, MPL(100), MPL(0));
      WinSendMsg(sb, SPBM_SETCURRENTVALUE, MPL(5), 0);
    }
    // Drops what the setup and earlier cases sent, so a change found below comes from the keys.
    Events().clear();
    std::string keys = c.keys;
    for (size_t i = 0; i < keys.size(); ++i) {
      // Looked at just before the last key, when the typed text is visible but not yet accepted or
      // dropped.
      if (i + 1 == keys.size()) {
        EXPECT_EQ(WindowText(sb), c.during) << c.name;
      }
      char ch = keys[i];
      // These three go as virtual keys, with the code in the high half of the second parameter;
      // other characters go as KC_CHAR in its low half.
      if (ch == '\n' || ch == '\b' || ch == '\x1b') {
        USHORT vk = ch == '\n' ? VK_ENTER : ch == '\b' ? VK_BACKSPACE : VK_ESC;
        WinSendMsg(sb, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 0), MPFROM2SHORT(0, vk));
      } else {
        WinSendMsg(sb, WM_CHAR, MPFROM2SHORT(KC_CHAR, 0), MPFROM2SHORT(ch, 0));
      }
    }
    EXPECT_EQ(WindowText(sb), c.after) << c.name;
    bool changed = false;
    for (const Event& e : Events()) changed |= e.msg == WM_CONTROL && e.code == SPBN_CHANGE;
    EXPECT_EQ(changed, c.changed) << c.name;
    WinDestroyWindow(sb);
  }
}

}  // namespace
