// zieh_quelle.cpp – Testhilfe: ein kleines GTK-Fenster, aus dem sich die genannten Dateien als
// text/uri-list ziehen lassen, wie aus einem Dateimanager. Aufruf: zieh_quelle X Y DATEI…
// Das Fenster liegt bei (X, Y) und ist 200×200 groß; „bereit“ auf stdout, sobald es gezeigt ist,
// „abgelegt“ oder „abgebrochen“, wenn ein Ziehen endet.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> uris;

void datenGeben(GtkWidget*, GdkDragContext*, GtkSelectionData* daten, guint, guint, gpointer) {
  std::vector<gchar*> liste;
  for (auto& u : uris) liste.push_back(u.data());
  liste.push_back(nullptr);
  gtk_selection_data_set_uris(daten, liste.data());
}

gboolean gescheitert(GtkWidget*, GdkDragContext*, GtkDragResult ergebnis, gpointer) {
  std::printf("abgebrochen %d\n", static_cast<int>(ergebnis));
  std::fflush(stdout);
  return FALSE;
}

void gelungen(GtkWidget*, GdkDragContext* ziehen, gpointer) {
  // drag-end folgt jedem Ziehen; ob das Ziel annahm, sagt der Zieh-Vorgang selbst.
  if (gdk_drag_drop_succeeded(ziehen)) std::printf("abgelegt\n");
  std::fflush(stdout);
}

gboolean gezeigt(GtkWidget*, GdkEvent*, gpointer) {
  std::printf("bereit\n");
  std::fflush(stdout);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "Aufruf: zieh_quelle X Y DATEI…\n");
    return 2;
  }
  gtk_init(nullptr, nullptr);
  for (int i = 3; i < argc; ++i) {
    gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
    if (!uri) {
      std::fprintf(stderr, "kein absoluter Pfad: %s\n", argv[i]);
      return 2;
    }
    uris.emplace_back(uri);
    g_free(uri);
  }
  GtkWidget* fenster = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(fenster), "Ziehquelle");
  gtk_window_set_default_size(GTK_WINDOW(fenster), 200, 200);
  gtk_window_move(GTK_WINDOW(fenster), std::atoi(argv[1]), std::atoi(argv[2]));
  GtkWidget* flaeche = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(fenster), flaeche);
  gtk_container_add(GTK_CONTAINER(flaeche), gtk_label_new("Dateien"));
  gtk_drag_source_set(flaeche, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_add_uri_targets(flaeche);
  g_signal_connect(flaeche, "drag-data-get", G_CALLBACK(datenGeben), nullptr);
  g_signal_connect(flaeche, "drag-failed", G_CALLBACK(gescheitert), nullptr);
  g_signal_connect(flaeche, "drag-end", G_CALLBACK(gelungen), nullptr);
  g_signal_connect(fenster, "map-event", G_CALLBACK(gezeigt), nullptr);
  g_signal_connect(fenster, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(fenster);
  gtk_main();
  return 0;
}
