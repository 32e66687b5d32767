// The main window's node list on the headless back end:
//  1. a sign-in reply of 10,000 nodes (the devservice's generator) split
//     and the "allopt" tab built and laid out;
//  2. a switch between two tabs of 1,000 rows each, built and laid out.
// Each against a baseline measured in the same run: as many bare list rows
// added to the same list and laid out. Rows make their labels when they
// come into view, so the first paint of the built tab (headless drawing
// list) is reported too, against the paint of the bare rows. CPU time of this thread (the machine
// is shared, so wall time would mostly measure the neighbours); the median
// of several runs. Prints figures and ratios; asserts nothing.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "accounts.h"
#include "mainwnd/volan_frame.h"
#include "platform/fs.h"
#include "shell/paths.h"
#include "ui/backend/headless/headless.h"
#include "ui/controls/list.h"
#include "ui/skin/skin_package.h"

namespace {

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Answers nothing at once: the bench measures the list, not the network.
class SilentEchoer : public platform::IcmpEchoer {
 public:
  size_t MaxInFlight() const override { return 100000; }
  void Echo(std::span<const std::uint32_t> addresses, std::span<const std::uint8_t>, int attempts,
            std::uint32_t, const std::atomic<bool>&, const platform::EchoDone& done) override {
    std::vector<platform::EchoAttempt> none(static_cast<size_t>(attempts));
    for (size_t i = 0; i < addresses.size(); ++i) done(i, none);
  }
};

ui::HeadlessDriver* g_driver = nullptr;
void Pump() { g_driver->Pump(); }

// A list of bare rows of the row height: the baseline.
double BareRows(CVolanFrame& frame, int n) {
  auto* list = frame.Manager().FindControlAs<ui::List>("serverlist");
  frame.ParseAccountReply();  // empties the list
  frame.Manager().UpdateLayout();
  Pump();
  const double t0 = ThreadSeconds();
  for (int i = 0; i < n; ++i) {
    auto* e = new ui::ListContainerElement();
    e->SetFixedHeight(35);
    list->Add(e);
  }
  frame.Manager().NeedUpdate();
  frame.Manager().UpdateLayout();
  return ThreadSeconds() - t0;
}

std::string Reply(size_t nodes) {
  return devservice::AnswerSignIn(devservice::LoadAccountData(R"({"generate": {"nodes": )" +
                                                              std::to_string(nodes) + "}}"),
                                  {{"username", "vip"}, {"password", "pw"}, {"locale", "chs"}});
}

// A reply whose "americaopt" and "japopt" tabs hold `perTab` nodes each.
std::string TwoTabReply(int perTab) {
  std::string reply = "yes|srvtype,vip|expiration,2030-01-01 00:00:00|srvid,5_";
  for (int i = 0; i < 2 * perTab; ++i) {
    const bool us = i < perTab;
    if (i) reply += ";";
    reply += std::string("area,") + (us ? "美国" : "日本") + "|nasname,node" + std::to_string(i) +
             "|IP,10." + std::to_string(i / 65536) + "." + std::to_string((i / 256) % 256) + "." +
             std::to_string(i % 256) + "|info,线路" + std::to_string(i) +
             "|allow,1|onlineusers,42|maxusers,100|connecttype,PPTP=1723#L2TP=1701#OVPN-UDP=1194#";
  }
  return reply;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  ui::HeadlessDriver driver;
  g_driver = &driver;
  const fs::path dir = fs::temp_directory_path() / "volan_frame_bench";
  fs::create_directories(dir);
  InitPathsFrom(platform::PathToUtf8(dir) + platform::DirSeparator() + "volan");
  auto skin = std::make_shared<ui::SkinPackage>();
  std::string error;
  if (!skin->Open(platform::PathToUtf8(fs::path(VOLAN_BINARY_DIR) / "skin.dll"), "", &error)) {
    std::fprintf(stderr, "skin.dll: %s\n", error.c_str());
    return 1;
  }
  ui::SetSkinPackage(skin);

  constexpr int kRuns = 7;
  const std::string big = Reply(10000);
  const std::string twoTabs = TwoTabReply(1000);

  FrameHooks hooks;
  hooks.shapedWindow = false;
  hooks.quit = [] {};
  // Hidden: the bench drives the list itself, without the start sequence.
  auto* frame = new CVolanFrame(big, std::make_unique<SilentEchoer>(), hooks);
  if (!frame->Create(nullptr, "bench", ui::UIWS_POPUP, 0, 0, 0, 800, 572)) return 1;

  std::vector<double> parse, bare10k, tab, bare1k, paint, barePaint;
  auto timePaint = [&](std::vector<double>& out) {
    const double t0 = ThreadSeconds();
    const size_t ops = driver.Paint(*frame).size();
    out.push_back(ThreadSeconds() - t0);
    return ops;
  };
  size_t opsRows = 0;
  for (int r = 0; r < kRuns; ++r) {
    bare10k.push_back(BareRows(*frame, 10000));
    timePaint(barePaint);
    // After sign-in the list starts empty.
    frame->ParseAccountReply();
    driver.Pump();
    const double t0 = ThreadSeconds();
    frame->Model().SetAccountReply(big);
    frame->ParseAccountReply();
    frame->ShowArea("allopt");
    frame->Manager().UpdateLayout();
    parse.push_back(ThreadSeconds() - t0);
    opsRows = timePaint(paint);
    driver.Pump();
  }
  frame->Model().SetAccountReply(twoTabs);
  frame->ShowArea("japopt");
  for (int r = 0; r < kRuns; ++r) {
    bare1k.push_back(BareRows(*frame, 1000));
    frame->ShowArea(r % 2 ? "japopt" : "americaopt");
    frame->Manager().UpdateLayout();
    driver.Pump();
    const double t0 = ThreadSeconds();
    frame->ShowArea(r % 2 ? "americaopt" : "japopt");
    frame->Manager().UpdateLayout();
    tab.push_back(ThreadSeconds() - t0);
    driver.Pump();
  }
  const int rows10k = frame->Manager().FindControlAs<ui::List>("serverlist")->GetCount();
  frame->Destroy();
  driver.Pump();
  ui::SetSkinPackage(nullptr);
  fs::remove_all(dir);

  const double p = Median(parse), b10 = Median(bare10k), t = Median(tab), b1 = Median(bare1k);
  const double pp = Median(paint), bp = Median(barePaint);
  std::printf("main window node list, CPU time, median of %d runs\n", kRuns);
  std::printf("  10,000-node reply split + \"allopt\" built   %7.2f ms  (bare rows %6.2f ms)  ratio %.1f"
              "  goal <= 50 ms\n",
              p * 1e3, b10 * 1e3, p / b10);
  std::printf("  tab switch, 1,000 rows built               %7.2f ms  (bare rows %6.2f ms)  ratio %.1f"
              "  goal <= 30 ms\n",
              t * 1e3, b1 * 1e3, t / b1);
  std::printf("  first paint of the built \"allopt\" tab     %7.2f ms  (bare rows %6.2f ms)  ratio %.1f"
              "  (%zu drawing operations)\n",
              pp * 1e3, bp * 1e3, pp / bp, opsRows);
  std::printf("  (last list shown: %d rows)\n", rows10k);
  return 0;
}
