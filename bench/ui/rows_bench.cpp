// Building and laying out the node list: 1,000 rows of the node-list row
// shape, against 1,000 bare controls built and laid out the same way in the
// same run. Prints time and memory per row and the ratios to the baseline.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <time.h>

#include <cstdio>
#include <string>

#include "ui/controls/button.h"
#include "ui/core/container.h"
#include "ui/core/dialog_builder.h"
#include "ui/backend/headless/headless.h"
#include "ui/controls/label.h"
#include "ui/controls/list.h"
#include "ui/core/paint_manager.h"
#include "ui/controls/progress.h"
#include "ui/core/window_wnd.h"

namespace {

// Items per fill for both benchmarks. Every per-row figure divides by this count.
constexpr int kRows = 1000;

// On create, this window builds an 800x572 layout holding one List named serverlist into its own
// PaintManager. Other messages go to pm first.
class ListWindow : public ui::WindowWnd {
 public:
  std::string GetWindowClassName() const override { return "BenchWindow"; }
  ui::PaintManager pm;

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override {
    if (msg == ui::UIMSG_CREATE) {
      pm.Init(this);
      ui::DialogBuilder builder;
      pm.AttachDialog(builder.Create(
          "<Window size=\"800,572\"><VerticalLayout><List name=\"serverlist\"/></VerticalLayout>"
          "</Window>",
          nullptr, &pm));
      return 0;
    }
    ui::MsgResult r = 0;
    if (pm.MessageHandler(msg, w, l, r)) return r;
    return ui::WindowWnd::HandleMessage(msg, w, l);
  }
};

// Applies the attribute string only when one is given; nullptr leaves the control's defaults.
template <typename T>
T* Make(const char* attrs) {
  T* c = new T();
  if (attrs) c->ApplyAttributeList(attrs);
  return c;
}

// One row as the node list builds it, field texts included.
ui::ListContainerElement* BuildRow(int i) {
  // Row tree: row, then body. body holds a first area (flag and name), the description, the delay,
  // a last area (a progress bar in a box and a percent label), and the hidden labels below.
  auto* row = Make<ui::ListContainerElement>("height=\"35\" ");
  auto* body = Make<ui::HorizontalLayout>("float=\"false\" ");
  auto* first = Make<ui::HorizontalLayout>("name=\"first_area\" float=\"false\" width=\"180\" ");
  auto* flag = Make<ui::Control>(
      "name=\"flag_ico\" float=\"false\" padding=\"10,12,0,0\" width=\"16\" height=\"12\" "
      "bkimage=\"usa.png\"");
  auto* name = Make<ui::Label>(
      "textcolor=\"#FF666666\" font=\"2\" align=\"left\" textpadding=\"13,12,0,0\"");
  name->SetName("serv_name");
  name->SetText("美国洛杉矶 " + std::to_string(i));
  first->Add(flag);
  first->Add(name);
  auto* desc = Make<ui::Label>(
      "textcolor=\"#FF666666\" float=\"false\" width=\"312\" align=\"left\" "
      "textpadding=\"0,12,0,0\" font=\"2\" ");
  desc->SetName("serv_desc");
  desc->SetText("高速线路 推荐");
  auto* delay = Make<ui::Label>(
      "align=\"left\" textcolor=\"#FF666666\" textpadding=\"0,12,0,0\" width=\"75\" font=\"2\" ");
  delay->SetName("serv_delay");
  auto* last = Make<ui::HorizontalLayout>("name=\"last_area\" float=\"false\" width=\"95\" ");
  auto* barBox = Make<ui::Container>(
      "float=\"false\" inset=\"0,2,0,2\" align=\"center\" height=\"11\" padding=\"0,12,0,0\" "
      "width=\"50\"");
  auto* bar = Make<ui::Progress>("align=\"center\"");
  bar->SetName("serv_playload");
  bar->SetMinValue(0);
  bar->SetMaxValue(100);
  bar->SetValue(i % 100);
  bar->SetBkImage("jdt_back.png");
  bar->SetForeImage("jdt1.png");
  barBox->Add(bar);
  auto* percent = Make<ui::Label>(
      "align=\"left\" textcolor=\"#FF666666\" textpadding=\"2,0,0,0\" "
      "textpadding=\"0,12,0,0\" font=\"2\" ");
  percent->SetName("percent");
  percent->SetText(" 42%");
  last->Add(barBox);
  last->Add(percent);
  body->Add(first);
  body->Add(desc);
  body->Add(delay);
  body->Add(last);
  // Seven invisible labels carry per-node values by name. They are still created and added, so
  // they count in both the time and heap figures.
  const char* hidden[][2] = {{"serv_ip", "10.0.0.1"},      {"serv_allow", "-1"},
                             {"conn_type", "PPTP=1723#L2TP=1701#OVPN-UDP=1194#"},
                             {"PPTP", "1723"},             {"L2TP", "1701"},
                             {"OVPN-UDP", "1194"},         {"area", "美国"}};
  for (const auto& h : hidden) {
    auto* l = new ui::Label();
    l->SetName(h[0]);
    l->SetText(h[1]);
    l->SetVisible(false);
    body->Add(l);
  }
  row->Add(body);
  return row;
}

// Results of one benchmark, kept for the comparison main prints after all benchmarks have run.
// They stay zero until Run fills them.
struct Measure {
  double seconds_per_list = 0;
  double bytes_per_item = 0;
};
Measure g_bare;
Measure g_rows;

// glibc's count of heap bytes currently allocated. The difference around one fill is what that
// fill kept.
size_t HeapInUse() { return mallinfo2().uordblks; }

// CPU time of this thread: the machine is shared, so wall time would mostly
// measure the neighbours.
double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Fills the window's list with `n` items from `make`, lays it out, returns it.
template <typename Make>
void Fill(ListWindow& wnd, Make&& make) {
  auto* list = static_cast<ui::List*>(wnd.pm.FindControl("serverlist"));
  for (int i = 0; i < kRows; ++i) list->Add(make(i));
  // Marks the layout stale and then runs it, so every fill is timed with its layout, not just the
  // adds.
  wnd.pm.NeedUpdate();
  wnd.pm.UpdateLayout();
}

template <typename MakeItem>
void Run(benchmark::State& state, Measure& out, MakeItem make) {
  // The driver is declared before the window, so it outlives wnd, which is destroyed at the end of
  // Run.
  ui::HeadlessDriver driver;
  ListWindow wnd;
  // Create delivers the create message, so pm and its list exist as soon as this returns.
  wnd.Create(nullptr, "bench", ui::UIWS_POPUP, 0);
  auto* list = static_cast<ui::List*>(wnd.pm.FindControl("serverlist"));
  double total = 0;
  int64_t lists = 0;
  for (auto _ : state) {
    // Only the fill counts toward total. RemoveAll is kept out of this sum and, through the pause,
    // out of the library's timer too.
    const double t0 = ThreadSeconds();
    Fill(wnd, make);
    total += ThreadSeconds() - t0;
    ++lists;
    state.PauseTiming();
    list->RemoveAll();
    state.ResumeTiming();
  }
  // Memory: one more fill, measured on the heap.
  const size_t before = HeapInUse();
  // One untimed fill after the loop, used for memory. A heap growth of 2,048,000 bytes would give
  // 2048 bytes per item.
  Fill(wnd, make);
  const size_t after = HeapInUse();
  list->RemoveAll();
  // Average CPU seconds per fill. The counters and main divide it by kRows for a per-row figure.
  out.seconds_per_list = total / static_cast<double>(lists);
  out.bytes_per_item = static_cast<double>(after - before) / kRows;
  state.counters["cpu_us_per_item"] = out.seconds_per_list * 1e6 / kRows;
  state.counters["bytes_per_item"] = out.bytes_per_item;
  wnd.Destroy();
}

void BM_BareControls(benchmark::State& state) {
  // The baseline item is a bare row element 35 high with no children, the same height a node row
  // sets.
  Run(state, g_bare, [](int) {
    auto* e = new ui::ListContainerElement();
    e->SetFixedHeight(35);
    return e;
  });
}
BENCHMARK(BM_BareControls)->Unit(benchmark::kMillisecond);

void BM_NodeRows(benchmark::State& state) { Run(state, g_rows, [](int i) { return BuildRow(i); }); }
BENCHMARK(BM_NodeRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The comparison prints only when both benchmarks ran. A filter that selects just one leaves the
  // other's results at zero.
  if (g_bare.seconds_per_list > 0 && g_rows.seconds_per_list > 0) {
    std::printf("\nnode rows vs bare controls (%d each, built and laid out):\n", kRows);
    std::printf("  CPU time per row   %.2f us  (bare %.2f us)  ratio %.1f\n",
                g_rows.seconds_per_list * 1e6 / kRows, g_bare.seconds_per_list * 1e6 / kRows,
                g_rows.seconds_per_list / g_bare.seconds_per_list);
    std::printf("  heap per row       %.0f bytes  (bare %.0f bytes)  ratio %.1f\n", g_rows.bytes_per_item,
                g_bare.bytes_per_item, g_rows.bytes_per_item / g_bare.bytes_per_item);
    std::printf("  goal: at most 30 ms and 4096 bytes per row\n");
  }
  return 0;
}
