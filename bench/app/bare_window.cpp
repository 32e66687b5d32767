// The baseline of the program benchmarks: the least a GTK program does to
// show a window of the client's size (800 x 572), painted white with the
// sign-in window's blue brand panel on the left (340 px), so the same
// screen probe sees it painted. Class "BareWindow". Runs until killed.
#include <gtk/gtk.h>

namespace {

gboolean Draw(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0x3A / 255.0, 0x86 / 255.0, 0xF0 / 255.0);
  cairo_rectangle(cr, 0, 0, 340, 572);
  cairo_fill(cr);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gdk_set_allowed_backends("x11");  // as the client's GTK back end
  g_set_prgname("BareWindow");
  if (!gtk_init_check(&argc, &argv)) return 1;
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(w), 800, 572);
  gtk_widget_set_app_paintable(w, TRUE);
  g_signal_connect(w, "draw", G_CALLBACK(Draw), nullptr);
  g_signal_connect(w, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(w);
  gtk_main();
  return 0;
}
