// The headless display driver: no display at all. Windows keep painting into memory, so
// tests, servers and the tour run the same as with a screen. It hands up no events of its
// own (there is no device); the rules of input are the layer's, the same over any driver.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "pmwin/display.h"
#include "pmwin/wintree.h"

namespace pmwin {
namespace {

class HeadlessDriver final : public DisplayDriver {
 public:
  // The resolution of the display it stands in for, when one was lost: the frames made then
  // keep their look, and the ones made after look like them.
  explicit HeadlessDriver(LONG resolution = 96) : resolution_(resolution) {}
  const char* Name() const override { return "headless"; }
  LONG Resolution() override { return resolution_; }
  // A common screen size, so that maximized frames have a size a person would expect.
  SIZEL DesktopSize() override { return SIZEL{1024, 768}; }
  void CreateNative(HWND, const RECTL&, const std::string&) override {}
  void DestroyNative(HWND) override {}
  void SetTitle(HWND, const std::string&) override {}
  void SetIcon(HWND, HPOINTER) override {}
  void SetState(HWND, FrameState) override {}
  void SetVisible(HWND, bool, HWND) override {}
  void SetRect(HWND, const RECTL&) override {}
  void Invalidate(HWND, const RECTL&) override {}
  void Present(HWND, cairo_surface_t*, const RECTL&) override {}

 private:
  LONG resolution_;
};

// Never destroyed: threads may still paint while the process ends.
std::atomic<DisplayDriver*> g_driver{nullptr};
std::mutex g_select;

}  // namespace

// Chosen once, at the first call that needs a driver, under a lock, so two threads' first windows
// never open two connections; after that the choice is read without a lock.
DisplayDriver& Driver() {
  DisplayDriver* d = g_driver.load(std::memory_order_acquire);
  if (d) return *d;
  std::lock_guard<std::mutex> lock(g_select);
  d = g_driver.load(std::memory_order_acquire);
  if (!d) {
    // A display when DISPLAY names one that answers; else none.
    d = display::OpenX11Driver(&LayerEvents()).release();
    if (!d) d = new HeadlessDriver;
    g_driver.store(d, std::memory_order_release);
  }
  return *d;
}

void SelectDriver(std::unique_ptr<DisplayDriver> driver) {
  std::lock_guard<std::mutex> lock(g_select);
  // The old driver is kept alive: another thread may be inside one of its calls.
  static auto* retired = new std::vector<DisplayDriver*>;
  if (DisplayDriver* old = g_driver.load(std::memory_order_acquire)) retired->push_back(old);
  g_driver.store(driver.release(), std::memory_order_release);
}

namespace {
// A fixed few slots, set and read without a lock: the driver's thread may be calling the
// listeners while another thread registers one.
constexpr int kListeners = 4;
std::atomic<void (*)()> g_listeners[kListeners];
}  // namespace

void AddDisplayLostListener(void (*listener)()) {
  for (auto& slot : g_listeners) {
    void (*none)() = nullptr;
    if (slot.compare_exchange_strong(none, listener) || none == listener) return;
  }
}

int ScaleQuarters() {
  LONG dpi = Driver().Resolution();
  long q = std::lround(double(dpi) / 24.0);
  return int(std::clamp<long>(q, 4, 32));
}

LONG PaintResolution() { return 24 * ScaleQuarters(); }

LONG ScaledPels(LONG pels) {
  return LONG(std::lround(double(pels) * ScaleQuarters() / 4.0));
}

// The headless driver first, so nothing asks the dead connection again; then the frames it showed
// are marked, and only then are the listeners told, so what they ask of the tree already sees the
// loss.
void GoHeadless(const std::function<std::vector<HWND>()>& shown) {
  SelectDriver(std::make_unique<HeadlessDriver>(Driver().Resolution()));
  MarkDisplayLost(shown());
  for (auto& slot : g_listeners)
    if (void (*listener)() = slot.load()) listener();
}

}  // namespace pmwin
