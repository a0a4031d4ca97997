/* A bare web view for bench/pdf-print-parts.mjs: loads a page, waits until
 * its title is "ready PAGES WIDTH-MM HEIGHT-MM", then prints it into a PDF
 * the way the program's Export PDF does (the file printer, that paper, no
 * margins). It writes the title, then "go" when the print starts and
 * "print SECONDS" when it has finished, each on its own line.
 *   print-view PAGE-URI OUT.pdf */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <stdio.h>
#include <string.h>

static const char* out_path;
static double width_mm, height_mm;
static gint64 started;
static GtkWidget* view;
static gboolean printing;

static gboolean quit(gpointer data) {
  (void)data;
  gtk_main_quit();
  return FALSE;
}

static void finished(WebKitPrintOperation* op, gpointer data) {
  (void)op;
  (void)data;
  printf("print %.3f\n", (double)(g_get_monotonic_time() - started) / 1e6);
  fflush(stdout);
  /* the caller reads the web process's times before it ends */
  g_timeout_add(1000, quit, NULL);
}

static void failed(WebKitPrintOperation* op, GError* error, gpointer data) {
  (void)op;
  (void)data;
  printf("failed %s\n", error ? error->message : "");
  fflush(stdout);
}

static gboolean print_page(gpointer data) {
  (void)data;
  char* uri = g_filename_to_uri(out_path, NULL, NULL);
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* paper = gtk_paper_size_new_custom("bench", "Bench", width_mm, height_mm, GTK_UNIT_MM);
  gtk_print_settings_set_paper_size(settings, paper);
  gtk_page_setup_set_paper_size(setup, paper);
  gtk_paper_size_free(paper);
  gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_MM);
  WebKitPrintOperation* op = webkit_print_operation_new(WEBKIT_WEB_VIEW(view));
  webkit_print_operation_set_print_settings(op, settings);
  webkit_print_operation_set_page_setup(op, setup);
  g_object_unref(settings);
  g_object_unref(setup);
  g_signal_connect(op, "finished", G_CALLBACK(finished), NULL);
  g_signal_connect(op, "failed", G_CALLBACK(failed), NULL);
  printf("go\n");
  fflush(stdout);
  started = g_get_monotonic_time();
  webkit_print_operation_print(op);
  return FALSE;
}

static void title_changed(GObject* object, GParamSpec* spec, gpointer data) {
  (void)object;
  (void)spec;
  (void)data;
  const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
  int pages = 0;
  if (printing || title == NULL || sscanf(title, "ready %d %lf %lf", &pages, &width_mm, &height_mm) != 3) return;
  printing = TRUE;
  printf("%s\n", title);
  fflush(stdout);
  /* the caller reads the web process's times before the print starts */
  g_timeout_add(1000, print_page, NULL);
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 3) {
    fprintf(stderr, "usage: print-view PAGE-URI OUT.pdf\n");
    return 2;
  }
  out_path = argv[2];
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 900);
  view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  g_signal_connect(view, "notify::title", G_CALLBACK(title_changed), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_main();
  return 0;
}
