// gtk_dialog.cpp – Speicherdialog und Hintergrundarbeit mit GTK und GLib.
#include <gtk/gtk.h>

#include <cstdio>

#include "dokument_befehl.hpp"
#include "lesedienst.hpp"
#include "plattform.hpp"

namespace vl::shell {

namespace {

// Shows a native save dialog and runs blocking work on a GLib thread pool. Both pass a
// std::function through a C API as a heap pointer, which the receiving callback takes back into a
// unique_ptr and frees. The dialog call does not wait for the user; the result arrives later
// through fertig.
GtkWindow* hauptfenster() {
  GList* fenster = gtk_window_list_toplevels();
  GtkWindow* gefunden = nullptr;
  // The loop has no break, so the last visible toplevel in the list wins; with none visible the
  // result is null and the dialog gets no parent.
  for (GList* l = fenster; l; l = l->next)
    if (gtk_widget_get_visible(GTK_WIDGET(l->data))) gefunden = GTK_WINDOW(l->data);
  g_list_free(fenster);
  return gefunden;
}

void poolArbeit(gpointer daten, gpointer) {
  std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(daten));
  // Die Aufgaben antworten selbst, auch mit Fehlern; was ihnen dennoch entkommt, beendet nicht das Programm.
  try {
    (*f)();
  } catch (...) {
    std::fprintf(stderr, "%s\n", ausnahmeText(std::current_exception()).c_str());
  }
}

}  // namespace

void speicherDialogZeigen(const SpeicherDialog& d, std::function<void(std::optional<std::string>)> fertig) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(d.titel.c_str(), hauptfenster(), GTK_FILE_CHOOSER_ACTION_SAVE,
                                                             "_Speichern", "_Abbrechen");
  GtkFileChooser* waehler = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(waehler, TRUE);
  if (!d.ordner.empty()) gtk_file_chooser_set_current_folder(waehler, d.ordner.c_str());
  gtk_file_chooser_set_current_name(waehler, d.name.c_str());
  if (d.pdfFilter) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "PDF-Dokument");
    gtk_file_filter_add_pattern(filter, "*.pdf");
    gtk_file_filter_add_pattern(filter, "*.PDF");
    gtk_file_chooser_add_filter(waehler, filter);
  }
  // The callback lives on the heap because the response comes only after this function has
  // returned.
  auto* rueckruf = new std::function<void(std::optional<std::string>)>(std::move(fertig));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* dlg, gint antwort, gpointer daten) {
                     std::unique_ptr<std::function<void(std::optional<std::string>)>> f(
                         static_cast<std::function<void(std::optional<std::string>)>*>(daten));
                     std::optional<std::string> pfad;
                     if (antwort == GTK_RESPONSE_ACCEPT) {
                       // The chooser returns null when the selection has no local path; pfad then
                       // stays empty, just as after a cancel.
                       if (char* p = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dlg))) {
                         pfad = p;
                         g_free(p);
                       }
                     }
                     // Drops the reference from gtk_file_chooser_native_new; pfad already holds
                     // its own copy of the path, so fertig can still use it.
                     g_object_unref(dlg);
                     (*f)(pfad);
                   }),
                   rueckruf);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void imHintergrund(std::function<void()> f) {
  // Ein Pool für blockierende Dateiarbeit, ohne feste Obergrenze wie die Hintergrundaufgaben der App.
  static GThreadPool* pool = g_thread_pool_new(poolArbeit, nullptr, -1, FALSE, nullptr);
  // The pool is created on the first call and reused afterwards. Tasks can run in parallel and
  // finish in a different order than they were pushed.
  g_thread_pool_push(pool, new std::function<void()>(std::move(f)), nullptr);
}

}  // namespace vl::shell
