// The switch list and the clipboard without a display: whole titles in a buffer sized from
// the list, a list that grew between two reads, and clipboard users taking turns.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "os2desk.h"

namespace {

HWND Frame(const std::string& title) {
  ULONG flags = FCF_TITLEBAR;
  HWND h = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, title.c_str(), 0, 0, 0,
                              nullptr);
  EXPECT_NE(h, 0u);
  return h;
}

// The entries of a filled block, as hwnd -> title.
std::vector<std::pair<HWND, std::string>> Entries(const std::vector<char>& buf) {
  std::vector<std::pair<HWND, std::string>> out;
  auto* b = reinterpret_cast<const SWBLOCK*>(buf.data());
  for (ULONG i = 0; i < b->cswentry; ++i) {
    const SWENTRY& e = b->aswentry[i];
    // Every title lies inside the buffer.
    EXPECT_GE(e.swctl.pszSwtitle, buf.data());
    EXPECT_LE(e.swctl.pszSwtitle + e.swctl.cchSwtitle + 1, buf.data() + buf.size());
    out.emplace_back(e.swctl.hwnd, std::string(e.swctl.pszSwtitle, e.swctl.cchSwtitle));
    EXPECT_EQ(e.hswitch, e.swctl.hwnd);
    EXPECT_EQ(e.swctl.idProcess, PID(getpid()));
  }
  return out;
}

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    WinThreadQueueSetup();
    for (HWND h : frames) WinDestroyWindow(h);
    frames.clear();
  }
  void TearDown() override {
    for (HWND h : frames) WinDestroyWindow(h);
  }
  std::vector<HWND> frames;
};

TEST_F(Desktop, SwitchListHoldsWholeTitlesInABufferSizedFromTheList) {
  for (const std::string& t : {std::string("a"), std::string(1000, 'L'), std::string()})
    frames.push_back(Frame(t));
  ULONG need = WinQuerySwitchList(0, nullptr, 0);
  std::vector<char> buf(need);
  EXPECT_EQ(WinQuerySwitchList(0, reinterpret_cast<PSWBLOCK>(buf.data()), need), need);
  auto got = Entries(buf);
  // The layer lists its frames topmost first: the last one made comes first.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], std::make_pair(frames[2], std::string()));
  EXPECT_EQ(got[1], std::make_pair(frames[1], std::string(1000, 'L')));
  EXPECT_EQ(got[2], std::make_pair(frames[0], std::string("a")));

  // Buffers too small take only whole entries, and still answer the whole size.
  struct {
    size_t size;
    ULONG entries;
  } const cases[] = {{need - 1, 2}, {offsetof(SWBLOCK, aswentry) + sizeof(SWENTRY) + 1, 1},
                     {offsetof(SWBLOCK, aswentry) + sizeof(SWENTRY), 0},
                     {offsetof(SWBLOCK, aswentry), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<char> small(c.size);
    EXPECT_EQ(WinQuerySwitchList(0, reinterpret_cast<PSWBLOCK>(small.data()), ULONG(small.size())), need);
    EXPECT_EQ(Entries(small).size(), c.entries);
  }
}

TEST_F(Desktop, AListThatGrewBetweenTheReadsOverflowsNothing) {
  frames.push_back(Frame("first"));
  ULONG need = WinQuerySwitchList(0, nullptr, 0);
  frames.push_back(Frame(std::string(5000, 'n')));  // appears between the two reads
  // The buffer sized by the first read, with a guard behind it.
  std::vector<char> buf(need + 64, '\x5a');
  ULONG now = WinQuerySwitchList(0, reinterpret_cast<PSWBLOCK>(buf.data()), need);
  EXPECT_GT(now, need);
  for (size_t i = need; i < buf.size(); ++i) ASSERT_EQ(buf[i], '\x5a') << i;
  buf.resize(need);
  // The new frame is the topmost, the first entry, and too long for the old size: nothing is
  // cut to fit, the caller learns the size to read again with.
  EXPECT_TRUE(Entries(buf).empty());
  // Reading again with the size answered gets everything.
  buf.assign(now, 0);
  EXPECT_EQ(WinQuerySwitchList(0, reinterpret_cast<PSWBLOCK>(buf.data()), now), now);
  EXPECT_EQ(Entries(buf).size(), 2u);
}

TEST_F(Desktop, SwitchingRestoresAMinimizedFrame) {
  frames.push_back(Frame("min"));
  ASSERT_TRUE(WinSetWindowPos(frames[0], 0, 0, 0, 0, 0, SWP_MINIMIZE));
  EXPECT_EQ(WinSwitchToProgram(frames[0]), 0u);
  SWP swp;
  ASSERT_TRUE(WinQueryWindowPos(frames[0], &swp));
  EXPECT_FALSE(swp.fl & SWP_MINIMIZE);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frames[0]);
  EXPECT_NE(WinSwitchToProgram(0x80012345u), 0u);
  EXPECT_NE(WinSwitchToProgram(0x00400001u), 0u);  // no display: no other programs
}

class Clipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tv-clip-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  std::string dir;
};

TEST_F(Clipboard, NeedsToBeOpenAndKeepsQueriedTextsUntilClosed) {
  const char text[] = "one";
  EXPECT_FALSE(WinSetClipbrdData(0, reinterpret_cast<ULONG>(text), CF_TEXT, CFI_POINTER));
  EXPECT_EQ(WinQueryClipbrdData(0, CF_TEXT), 0u);
  ASSERT_TRUE(WinOpenClipbrd(0));
  ASSERT_TRUE(WinOpenClipbrd(0));  // the holder may open it again
  EXPECT_EQ(WinQueryClipbrdData(0, CF_TEXT), 0u);
  EXPECT_FALSE(WinSetClipbrdData(0, reinterpret_cast<ULONG>(text), 99, CFI_POINTER));
  ASSERT_TRUE(WinSetClipbrdData(0, reinterpret_cast<ULONG>(text), CF_TEXT, CFI_POINTER));
  auto first = reinterpret_cast<const char*>(WinQueryClipbrdData(0, CF_TEXT));
  const char two[] = "two";
  ASSERT_TRUE(WinSetClipbrdData(0, reinterpret_cast<ULONG>(two), CF_TEXT, CFI_POINTER));
  auto second = reinterpret_cast<const char*>(WinQueryClipbrdData(0, CF_TEXT));
  EXPECT_STREQ(first, "one");  // still readable
  EXPECT_STREQ(second, "two");
  EXPECT_TRUE(WinEmptyClipbrd(0));
  EXPECT_EQ(WinQueryClipbrdData(0, CF_TEXT), 0u);
  EXPECT_TRUE(WinCloseClipbrd(0));
  EXPECT_TRUE(WinCloseClipbrd(0));
  EXPECT_FALSE(WinCloseClipbrd(0));
}

TEST_F(Clipboard, UsersTakeTurns) {
  ASSERT_TRUE(WinOpenClipbrd(0));
  std::atomic<bool> opened{false};
  std::thread other([&] {
    EXPECT_TRUE(WinOpenClipbrd(0));
    opened = true;
    EXPECT_TRUE(WinCloseClipbrd(0));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(opened.load());  // waits while this thread holds it
  EXPECT_FALSE([] {
    // Another thread's close does not release it.
    bool r = false;
    std::thread t([&] { r = WinCloseClipbrd(0); });
    t.join();
    return r;
  }());
  EXPECT_TRUE(WinCloseClipbrd(0));
  other.join();
  EXPECT_TRUE(opened.load());
}

}  // namespace
