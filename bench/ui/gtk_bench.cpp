// The UI library on GTK against its own baselines, measured in one run:
// - a 1,000-row list rebuilt, laid out and painted: GTK (drawn into an
//   image, as an expose does) against headless (recorded); goal <= 30 ms
//   per rebuild on GTK;
// - memory (PSS from smaps_rollup): a main-window-sized layout without web
//   panes against a bare GTK window of the same size, each in a child
//   process of this run; goal <= 1.2x;
// - four web panes loaded: the whole process tree; goal <= 200 MB.
// Needs an X display. Run: gtk_bench [rows|bare|layout|web4]
#include <dirent.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "ui/core/container.h"
#include "ui/core/dialog_builder.h"
#include "ui/backend/gtk/gtk_backend_linux.h"
#include "ui/backend/headless/headless.h"
#include "ui/controls/label.h"
#include "ui/controls/list.h"
#include "ui/core/paint_manager.h"
#include "ui/controls/web_browser.h"
#include "ui/core/window_wnd.h"

namespace {

// Rows per rebuild. FillRows puts two labels in each row, so one rebuild makes 1,000 rows and
// 2,000 labels.
constexpr int kRows = 1000;

// On the create message, this window builds its controls from the XML given at construction into
// its own PaintManager. Every other message goes first to pm and then to WindowWnd.
class BenchWindow : public ui::WindowWnd {
 public:
  explicit BenchWindow(std::string xml) : xml_(std::move(xml)) {}
  std::string GetWindowClassName() const override { return "VolanFrame"; }
  ui::PaintManager pm;

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override {
    // pm.Init runs before the builder, so the dialog is attached to a manager already tied to this
    // window.
    if (msg == ui::UIMSG_CREATE) {
      pm.Init(this);
      ui::DialogBuilder builder;
      pm.AttachDialog(builder.Create(xml_, nullptr, &pm));
      return 0;
    }
    ui::MsgResult r = 0;
    // A message the paint manager handles returns its result r. Any other message falls through to
    // WindowWnd's default handling.
    if (pm.MessageHandler(msg, w, l, r)) return r;
    return ui::WindowWnd::HandleMessage(msg, w, l);
  }

 private:
  std::string xml_;
};

const char kListLayout[] =
    "<Window size=\"800,572\"><VerticalLayout bkcolor=\"#FFFFFFFF\"><List name=\"serverlist\" "
    "itemhotbkcolor=\"#FFE8F1FE\" itemselectedbkcolor=\"#FFD0E4FC\"/></VerticalLayout></Window>";

// RemoveAll comes first, so each call rebuilds the list from empty rather than appending to it.
// Delays cycle through 20 to 319 ms by i % 300.
void FillRows(ui::List& list) {
  list.RemoveAll();
  for (int i = 0; i < kRows; ++i) {
    auto* row = new ui::ListContainerElement();
    row->SetFixedHeight(35);
    auto* name = new ui::Label();
    name->SetText("Node " + std::to_string(i) + " - Los Angeles");
    name->SetAttribute("textcolor", "#FF666666");
    auto* delay = new ui::Label();
    delay->SetText(std::to_string(20 + i % 300) + " ms");
    delay->SetFixedWidth(80);
    row->Add(name);
    row->Add(delay);
    list.Add(row);
  }
}

// Reads CLOCK_THREAD_CPUTIME_ID, so time spent by other threads or processes is not counted.
double Cpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Seconds of CPU per rebuild-and-paint, `paint` drawing the window once.
template <typename Paint>
double RebuildAndPaint(BenchWindow& wnd, Paint paint, int rounds) {
  // The cast relies on "serverlist" being a List, and every layout in this file declares it so.
  auto* list = static_cast<ui::List*>(wnd.pm.FindControl("serverlist"));
  const double t0 = Cpu();
  for (int r = 0; r < rounds; ++r) {
    FillRows(*list);
    paint();
  }
  // Averages over the rounds: 10 rounds totalling 0.25 s of CPU give 0.025 s, printed as 25.0 ms.
  return (Cpu() - t0) / rounds;
}

int Rows() {
  double headless = 0;
  {
    // The headless pass runs first, in its own scope. Its driver and window are gone before the
    // GTK backend is set.
    ui::HeadlessDriver drv;
    BenchWindow wnd(kListLayout);
    wnd.Create(nullptr, "bench", ui::UIWS_POPUP, 0, 0, 0, 800, 572);
    wnd.ShowWindow(true, false);
    headless = RebuildAndPaint(wnd, [&] { drv.Paint(wnd); }, 10);
    wnd.Destroy();
  }
  std::string error;
  auto backend = ui::GtkBackend::Create(&error);
  // Without a display, Create fails and fills error. Rows then returns 1, and main stops before
  // starting the memory children.
  if (!backend) {
    std::fprintf(stderr, "needs an X display: %s\n", error.c_str());
    return 1;
  }
  ui::SetBackend(std::move(backend));
  BenchWindow wnd(kListLayout);
  wnd.Create(nullptr, "bench", ui::UIWS_POPUP, 0, 0, 0, 800, 572);
  wnd.ShowWindow(true, false);
  ui::CurrentGtk()->Pump();
  // One ARGB surface the size of the window is reused by every round. Only the cairo context is
  // made per round.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 572);
  const double gtk = RebuildAndPaint(wnd, [&] {
    cairo_t* cr = cairo_create(s);
    // Draws the window's host widget straight into the image, as an expose would, without going
    // through the screen.
    gtk_widget_draw(ui::CurrentGtk()->HostOf(wnd)->Widget(), cr);
    cairo_destroy(cr);
  }, 10);
  cairo_surface_destroy(s);
  wnd.Destroy();
  std::printf("1,000-row list rebuilt and painted (CPU per rebuild):\n");
  std::printf("  GTK %.1f ms, headless %.1f ms, ratio %.2f (goal: GTK <= 30 ms)\n", gtk * 1e3,
              headless * 1e3, gtk / headless);
  return 0;
}

// A field of smaps_rollup in kB ("Pss:", "Private_Dirty:", ...).
long RollupKb(int pid, const std::string& field) {
  // Reads the file as whitespace-separated tokens. A token equal to the field name is followed by
  // its value in kB.
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long v = 0;
  while (in >> key) {
    if (key == field) {
      in >> v;
      return v;
    }
    // Skips the rest of the line, up to 1 << 12 = 4096 characters, so values and units are never
    // compared as keys.
    in.ignore(1 << 12, '\n');
  }
  // A missing field or an unreadable file gives 0.
  return 0;
}

long PssKb(int pid) { return RollupKb(pid, "Pss:"); }
// What only this process holds: PSS shares the libraries' pages among every
// process mapping them, so it falls as other GTK programs run beside.
long PrivateKb(int pid) { return RollupKb(pid, "Private_Clean:") + RollupKb(pid, "Private_Dirty:"); }

// PSS of this process and all its descendants.
long TreePssKb() {
  // A breadth-first walk. parents grows as children are found, so the loop also reaches
  // grandchildren, and /proc is rescanned once for each parent.
  long total = PssKb(getpid());
  std::vector<int> parents{getpid()};
  for (size_t i = 0; i < parents.size(); ++i) {
    DIR* d = opendir("/proc");
    while (dirent* e = d ? readdir(d) : nullptr) {
      std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
      std::string pid, comm, state;
      int ppid = 0;
      // Non-process entries in /proc have no stat file. Their read fails and they are skipped, as
      // is any process whose parent is not parents[i].
      if (!(stat >> pid >> comm >> state >> ppid) || ppid != parents[i]) continue;
      parents.push_back(std::stoi(pid));
      total += PssKb(std::stoi(pid));
    }
    if (d) closedir(d);
  }
  return total;
}

// Runs GTK's pending events and the backend's pump for ms milliseconds, sleeping 10 ms between
// passes. Work queued by showing or navigating is handled before memory is read.
void Settle(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    if (ui::CurrentGtk()) ui::CurrentGtk()->Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Child modes: print this process's (tree's) PSS in kB.
int Bare() {
  gdk_set_allowed_backends("x11");
  // Without a display this prints nothing and exits 1. Child then reads no numbers and returns
  // zeros.
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(w), 800, 572);
  gtk_widget_show_all(w);
  Settle(800);
  // Prints "pss private" on one line, the pair that Child parses with fscanf.
  std::printf("%ld %ld\n", PssKb(getpid()), PrivateKb(getpid()));
  return 0;
}

int Layout(int panes) {
  std::string error;
  auto backend = ui::GtkBackend::Create(&error);
  if (!backend) return 1;
  ui::SetBackend(std::move(backend));
  std::string xml = "<Window size=\"800,572\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
                    "<HorizontalLayout height=\"60\" bkcolor=\"#FF3A86F0\"><Label text=\"volan\"/>"
                    "<Button name=\"min\" width=\"30\"/><Button name=\"close\" width=\"30\"/>"
                    "</HorizontalLayout><HorizontalLayout>";
  // Panes go before the list in the same horizontal row. panes = 0 gives the layout without web
  // panes.
  for (int i = 0; i < panes; ++i) xml += "<WebBrowser name=\"web" + std::to_string(i) + "\"/>";
  xml += "<List name=\"serverlist\"/></HorizontalLayout></VerticalLayout></Window>";
  BenchWindow wnd(xml);
  wnd.Create(nullptr, "volan", ui::UIWS_OVERLAPPEDWINDOW, 0, 0, 0, 800, 572);
  wnd.ShowWindow(true, false);
  FillRows(*static_cast<ui::List*>(wnd.pm.FindControl("serverlist")));
  const std::string page = "/tmp/volan_bench_pane.html";
  // The page is written only when panes will load it, and every pane navigates to this same file
  // URL.
  if (panes > 0) std::ofstream(page) << "<html><body><h1>pane</h1><p>text</p></body></html>";
  for (int i = 0; i < panes; ++i) {
    static_cast<ui::WebBrowser*>(wnd.pm.FindControl("web" + std::to_string(i)))
        ->NavigateUrl("file://" + page);
  }
  // Web panes get 4 s to load. Other layouts get the same 0.8 s as Bare.
  Settle(panes > 0 ? 4000 : 800);
  // With panes, the PSS figure covers this process and its descendants. The private figure is
  // always this process alone.
  std::printf("%ld %ld\n", panes > 0 ? TreePssKb() : PssKb(getpid()), PrivateKb(getpid()));
  return 0;
}

struct Memory {
  long pss = 0, priv = 0;  // kB
};

// Runs this binary in the given mode through the shell and reads its two numbers. If popen fails
// or fewer than two numbers arrive, both fields are 0.
Memory Child(const char* self, const char* mode) {
  std::string cmd = std::string(self) + " " + mode;
  FILE* p = popen(cmd.c_str(), "r");
  Memory m;
  if (p && std::fscanf(p, "%ld %ld", &m.pss, &m.priv) != 2) m = {};
  if (p) pclose(p);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  // Set before any GTK start. The children started by Child inherit it through the environment.
  setenv("NO_AT_BRIDGE", "1", 1);
  const std::string mode = argc > 1 ? argv[1] : "all";
  if (mode == "rows") return Rows();
  if (mode == "bare") return Bare();
  if (mode == "layout") return Layout(0);
  if (mode == "web4") return Layout(4);
  // The full run does the rows measure first and stops if it fails. Each memory figure then comes
  // from a separate fresh child process.
  if (Rows() != 0) return 1;
  const Memory bare = Child(argv[0], "bare");
  const Memory layout = Child(argv[0], "layout");
  const Memory web4 = Child(argv[0], "web4");
  std::printf("memory (PSS):\n");
  std::printf("  main-window layout, no web pane %.1f MB, bare GTK window %.1f MB, ratio %.2f "
              "(goal <= 1.2)\n", layout.pss / 1024.0, bare.pss / 1024.0,
              bare.pss > 0 ? static_cast<double>(layout.pss) / bare.pss : 0.0);
  std::printf("  (private to the process: layout %.1f MB, bare %.1f MB, the layout adds %.1f MB)\n",
              layout.priv / 1024.0, bare.priv / 1024.0, (layout.priv - bare.priv) / 1024.0);
  std::printf("  four web panes loaded, whole process tree %.1f MB (goal <= 200 MB)\n",
              web4.pss / 1024.0);
  return 0;
}
