// gtk_fenster.cpp – das Fenster unter Linux: GTK 3 und WebKitGTK 4.1 hinter plattform.hpp.
#include <glob.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <stdlib.h>
#include <strings.h>
#include <webkit2/webkit2.h>

#include "plattform.hpp"
#include "sendung_strom.hpp"

namespace vl::shell {

namespace {

// Builds the GTK window with its WebKit view, serves the page's custom-scheme requests and passes
// its script messages to the app's commands. plattformStarten has to run first, then
// fensterErstellen, then ausfuehren, which returns once the window is destroyed. Requests and
// commands may be answered late and from another thread: what the answer needs is referenced
// beforehand, and the reply itself goes through aufHauptschleife. WebKit and GTK hold raw pointers
// to the GtkFenster and into its aufbau_, so both must stay at their address while callbacks can
// arrive.
struct Aufgabe {
  std::function<void()> f;
};

// Takes ownership of the task and frees it after the run. Returning G_SOURCE_REMOVE is essential,
// as a second call would use freed memory.
gboolean aufgabeAusfuehren(gpointer p) {
  std::unique_ptr<Aufgabe> a(static_cast<Aufgabe*>(p));
  a->f();
  return G_SOURCE_REMOVE;
}

Anfrage anfrageAus(WebKitURISchemeRequest* r) {
  Anfrage a;
  const char* methode = webkit_uri_scheme_request_get_http_method(r);
  a.methode = methode ? methode : "GET";
  const char* pfad = webkit_uri_scheme_request_get_path(r);  // noch prozentkodiert
  // A missing or empty path is requested as "/", so handlers do not see an empty one.
  a.pfad = pfad && *pfad ? pfad : "/";
  if (SoupMessageHeaders* koepfe = webkit_uri_scheme_request_get_http_headers(r)) {
    SoupMessageHeadersIter it;
    const char *name, *wert;
    soup_message_headers_iter_init(&it, koepfe);
    while (soup_message_headers_iter_next(&it, &name, &wert)) a.kopfzeilen.emplace_back(name, wert);
  }
  return a;
}

// Status und Köpfe werden ausdrücklich gesetzt: fetch sieht nur echte Köpfe. `strom` ist der Inhalt
// eines Ausschnitts (nullptr: der Inhalt liegt in der Antwort).
void anfrageBeenden(WebKitURISchemeRequest* r, Antwort antwort, GInputStream* strom) {
  gint64 laenge;
  if (strom) {
    laenge = static_cast<gint64>(antwort.ausschnitt.laenge);
    // Balances the release after the response is created, which also serves the memory stream made
    // below. The caller keeps its own reference and drops it itself.
    g_object_ref(strom);
  } else {
    // The content moves to the heap so that GBytes can point into it without a copy. The release
    // function deletes it when the last reader lets go, which can be long after this method
    // returns.
    auto* inhalt = new Bytes(std::move(antwort.inhalt));
    laenge = static_cast<gint64>(inhalt->size());
    GBytes* bytes = g_bytes_new_with_free_func(inhalt->data(), inhalt->size(),
                                               [](gpointer p) { delete static_cast<Bytes*>(p); }, inhalt);
    strom = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
  }
  WebKitURISchemeResponse* a = webkit_uri_scheme_response_new(strom, laenge);
  g_object_unref(strom);
  webkit_uri_scheme_response_set_status(a, static_cast<guint>(antwort.status),
                                        soup_status_get_phrase(static_cast<guint>(antwort.status)));
  SoupMessageHeaders* koepfe = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, wert] : antwort.kopfzeilen) {
    // WebKit takes the content type from its own setter, so the value is passed there as well as
    // in the headers. The comparison ignores case, so "content-type" matches too.
    if (strcasecmp(name.c_str(), "Content-Type") == 0) webkit_uri_scheme_response_set_content_type(a, wert.c_str());
    soup_message_headers_append(koepfe, name.c_str(), wert.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(a, koepfe);  // übernimmt die Köpfe
  webkit_uri_scheme_request_finish_with_response(r, a);
  g_object_unref(a);
}

// Das erste Stück eines Ausschnitts wird hier gelesen, noch auf dem Thread der Anfrage: scheitert
// es, antwortet das Schema 500 mit der Meldung. Den Rest liest WebKit aus dem Strom.
GInputStream* ausschnittBeginnen(Antwort& antwort) {
  if (!antwort.ausschnitt) return nullptr;
  try {
    auto sendung = Sendung::beginnen(antwort.ausschnitt);
    if (sendung) return sendungAlsStrom(std::move(*sendung));
    // Replacing the whole answer also drops the status and headers meant for the range. As nullptr
    // is returned, anfrageBeenden takes the body from the new answer.
    antwort = fehlerAntwort(500, sendung.error());
  } catch (...) {
    // An exception becomes an answer as well, so the request is still finished and the references
    // taken for it are released.
    antwort = ausnahmeAntwort(std::current_exception());
  }
  return nullptr;
}

void schemaAnfrage(WebKitURISchemeRequest* r, gpointer daten) {
  const auto& behandler = *static_cast<SchemaBehandler*>(daten);
  // Keeps the request alive until the answer has been sent. The handler must therefore call back
  // exactly once: without a call the request stays open, and a second one would release it twice.
  g_object_ref(r);
  behandler(anfrageAus(r), [r](Antwort antwort) {
    GInputStream* strom = ausschnittBeginnen(antwort);
    aufHauptschleife([r, antwort = std::move(antwort), strom]() mutable {
      anfrageBeenden(r, std::move(antwort), strom);
      if (strom) g_object_unref(strom);
      g_object_unref(r);
    });
  });
}

class GtkFenster final : public Fenster {
 public:
  explicit GtkFenster(FensterAufbau aufbau) : aufbau_(std::move(aufbau)) {}

  ~GtkFenster() override {
    if (fenster_) gtk_widget_destroy(fenster_);
  }

  Ergebnis<void> aufbauen() {
    // Website-Daten dauerhaft im Datenordner des Benutzers, damit der lokale Speicher Neustarts übersteht.
    gchar* daten = g_build_filename(g_get_user_data_dir(), aufbau_.datenOrdner.c_str(), nullptr);
    gchar* zwischen = g_build_filename(g_get_user_cache_dir(), aufbau_.datenOrdner.c_str(), nullptr);
    WebKitWebsiteDataManager* verwalter = webkit_website_data_manager_new(
        "base-data-directory", daten, "base-cache-directory", zwischen, nullptr);
    g_free(daten);
    g_free(zwischen);
    kontext_ = webkit_web_context_new_with_website_data_manager(verwalter);
    g_object_unref(verwalter);

    WebKitSecurityManager* sicherheit = webkit_web_context_get_security_manager(kontext_);
    for (auto& s : aufbau_.schemata) {
      webkit_web_context_register_uri_scheme(kontext_, s.name.c_str(), &schemaAnfrage, &s.behandler, nullptr);
      webkit_security_manager_register_uri_scheme_as_secure(sicherheit, s.name.c_str());
      webkit_security_manager_register_uri_scheme_as_cors_enabled(sicherheit, s.name.c_str());
    }
    if (aufbau_.automation) {
      webkit_web_context_set_automation_allowed(kontext_, TRUE);
      g_signal_connect(kontext_, "automation-started", G_CALLBACK(&GtkFenster::automationBegonnen), this);
    }

    WebKitUserContentManager* inhalte = webkit_user_content_manager_new();
    const std::string muster = aufbau_.seitenHerkunft + "*";
    const char* erlaubt[] = {muster.c_str(), nullptr};
    for (const auto& text : aufbau_.startSkripte) {
      WebKitUserScript* s = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, erlaubt, nullptr);
      webkit_user_content_manager_add_script(inhalte, s);
      webkit_user_script_unref(s);
    }
    const std::string signal = "script-message-with-reply-received::" + aufbau_.befehlsKanal;
    g_signal_connect(inhalte, signal.c_str(), G_CALLBACK(&GtkFenster::befehlEmpfangen), this);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(inhalte, aufbau_.befehlsKanal.c_str(),
                                                                                 nullptr)) {
      g_object_unref(inhalte);
      return fehler("Befehlskanal kann nicht angemeldet werden");
    }

    WebKitSettings* einstellungen = webkit_settings_new();
    webkit_settings_set_enable_write_console_messages_to_stdout(einstellungen, aufbau_.konsole);
    webkit_settings_set_enable_developer_extras(einstellungen, FALSE);
    webkit_settings_set_enable_webgl(einstellungen, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(einstellungen, FALSE);

    ansicht_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", kontext_, "user-content-manager",
                                            inhalte, "settings", einstellungen, "is-controlled-by-automation",
                                            aufbau_.automation ? TRUE : FALSE, nullptr));
    g_object_unref(inhalte);
    g_object_unref(einstellungen);
    if (!ansicht_) return fehler("Die Web-Ansicht kann nicht erstellt werden");

    fenster_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(fenster_), aufbau_.titel.c_str());
    symbolSetzen();
    gtk_window_set_default_size(GTK_WINDOW(fenster_), aufbau_.breite, aufbau_.hoehe);
    gtk_window_set_resizable(GTK_WINDOW(fenster_), TRUE);
    // Die Mindestgröße gilt dem Inhalt; GTK meldet sie dem Fenstermanager weiter.
    gtk_widget_set_size_request(GTK_WIDGET(ansicht_), aufbau_.minBreite, aufbau_.minHoehe);
    gtk_container_add(GTK_CONTAINER(fenster_), GTK_WIDGET(ansicht_));
    g_signal_connect(fenster_, "destroy", G_CALLBACK(&GtkFenster::zerstoert), this);
    // Schließt die Ansicht sich selbst (window.close(), WebDriver), schließt das Fenster.
    g_signal_connect(ansicht_, "close", G_CALLBACK(&GtkFenster::ansichtSchliesst), this);
    g_signal_connect(ansicht_, "decide-policy", G_CALLBACK(&GtkFenster::entscheiden), this);
    g_signal_connect(ansicht_, "script-dialog", G_CALLBACK(&GtkFenster::seitenDialog), this);
    // Dateidialog und Ablegen laufen über die Shell, damit sie die Pfade kennt, die der Nutzer gab.
    // Die Zieh-Signale erreichen uns vor WebKits eigener Behandlung, die danach unverändert folgt.
    g_signal_connect(ansicht_, "run-file-chooser", G_CALLBACK(&GtkFenster::dateiDialog), this);
    g_signal_connect(ansicht_, "drag-data-received", G_CALLBACK(&GtkFenster::gezogeneDaten), this);
    g_signal_connect(ansicht_, "drag-drop", G_CALLBACK(&GtkFenster::abgelegt), this);
    g_signal_connect(ansicht_, "drag-motion", G_CALLBACK(&GtkFenster::ueberfahren), this);

    // Unter WebDriver lädt die Seite erst, wenn die Sitzung das Fenster übernommen hat: ein früher
    // Dialog der Seite (alert) bliebe sonst ohne jemanden, der ihn schließt.
    if (!aufbau_.automation) seiteLaden();
    gtk_widget_show_all(fenster_);
    gtk_window_present(GTK_WINDOW(fenster_));
    return {};
  }

  void titelSetzen(const std::string& titel) override {
    if (fenster_) gtk_window_set_title(GTK_WINDOW(fenster_), titel.c_str());
  }

  void ausfuehren() override {
    // If the window is already gone, its destroy signal has passed and nothing would end the loop
    // any more, so it is not started.
    if (fenster_) gtk_main();
  }

 private:
  static void zerstoert(GtkWidget*, gpointer selbst) {
    // Cleared first, so that neither the destructor nor a late close of the view destroys the
    // window a second time.
    static_cast<GtkFenster*>(selbst)->fenster_ = nullptr;
    gtk_main_quit();
  }

  // Das Fenster zeigt nur die eigene Seite: keine Navigation woandershin, keine neuen Fenster.
  static gboolean entscheiden(WebKitWebView*, WebKitPolicyDecision* entscheidung, WebKitPolicyDecisionType art,
                              gpointer selbst) {
    // FALSE leaves the decision to WebKit's default handling. The address was already judged as a
    // navigation, so responses are not judged again.
    if (art == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    // Requests for a new window never reach the address test below and therefore stay refused.
    bool erlaubt = false;
    if (art == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* aktion =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(entscheidung));
      const char* adresse = webkit_uri_request_get_uri(webkit_navigation_action_get_request(aktion));
      const std::string& herkunft = static_cast<GtkFenster*>(selbst)->aufbau_.seitenHerkunft;
      erlaubt = adresse && (std::string_view(adresse).starts_with(herkunft) ||
                            std::string_view(adresse) == "about:blank");
    }
    if (erlaubt) return FALSE;
    webkit_policy_decision_ignore(entscheidung);
    // TRUE tells WebKit that the decision has been made here, so its default handling does not
    // follow.
    return TRUE;
  }

  // Meldungen und Rückfragen der Seite (alert, confirm) als eigener Dialog des Programms mit seinem
  // Namen als Titel, nicht als WebKits Dialog mit der Adresse der Seite. Der Dialog hält die Seite
  // an, bis er beantwortet ist; die Hauptschleife läuft weiter.
  static gboolean seitenDialog(WebKitWebView*, WebKitScriptDialog* anfrage, gpointer selbst) {
    auto* f = static_cast<GtkFenster*>(selbst);
    const WebKitScriptDialogType art = webkit_script_dialog_get_dialog_type(anfrage);
    if (art != WEBKIT_SCRIPT_DIALOG_ALERT && art != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
    const bool rueckfrage = art == WEBKIT_SCRIPT_DIALOG_CONFIRM;
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(f->fenster_),
                                               static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               rueckfrage ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE,
                                               "%s", webkit_script_dialog_get_message(anfrage));
    // Der Titel ist der Name des Programms, auch wenn das Fenster schon den des Projekts trägt.
    gtk_window_set_title(GTK_WINDOW(dialog), f->aufbau_.titel.c_str());
    if (rueckfrage) gtk_dialog_add_button(GTK_DIALOG(dialog), "_Abbrechen", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    webkit_script_dialog_ref(anfrage);
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint antwort, gpointer daten) {
                       auto* a = static_cast<WebKitScriptDialog*>(daten);
                       if (webkit_script_dialog_get_dialog_type(a) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
                         webkit_script_dialog_confirm_set_confirmed(a, antwort == GTK_RESPONSE_OK);
                       webkit_script_dialog_close(a);
                       webkit_script_dialog_unref(a);
                       gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     anfrage);
    gtk_widget_show(dialog);
    return TRUE;
  }

  // Der Dateidialog der Seite als Dialog des Programms: die gewählten Pfade gehen an die Seite und an
  // dateienGegeben; ein Abbruch lässt keine Wahl stehen.
  static gboolean dateiDialog(WebKitWebView*, WebKitFileChooserRequest* anfrage, gpointer selbst) {
    auto* f = static_cast<GtkFenster*>(selbst);
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new("Datei öffnen", GTK_WINDOW(f->fenster_),
                                                               GTK_FILE_CHOOSER_ACTION_OPEN, "_Öffnen", "_Abbrechen");
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), webkit_file_chooser_request_get_select_multiple(anfrage));
    g_object_ref(anfrage);
    g_object_set_data(G_OBJECT(dialog), "vl-fenster", f);
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* dlg, gint antwort, gpointer daten) {
                       auto* a = static_cast<WebKitFileChooserRequest*>(daten);
                       auto* fenster = static_cast<GtkFenster*>(g_object_get_data(G_OBJECT(dlg), "vl-fenster"));
                       std::vector<std::string> pfade;
                       if (antwort == GTK_RESPONSE_ACCEPT) {
                         GSList* namen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dlg));
                         for (GSList* l = namen; l; l = l->next) pfade.emplace_back(static_cast<char*>(l->data));
                         g_slist_free_full(namen, g_free);
                       }
                       fenster->dateienGeben(pfade);
                       if (pfade.empty()) {
                         webkit_file_chooser_request_cancel(a);
                       } else {
                         std::vector<const gchar*> liste;
                         for (const auto& p : pfade) liste.push_back(p.c_str());
                         liste.push_back(nullptr);
                         webkit_file_chooser_request_select_files(a, liste.data());
                       }
                       g_object_unref(a);
                       g_object_unref(dlg);
                     }),
                     anfrage);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    return TRUE;
  }

  // WebKit holt die Daten eines Ziehens schon beim Überfahren; gemerkt wird erst, was abgelegt wird.
  static void gezogeneDaten(GtkWidget*, GdkDragContext* ziehen, gint, gint, GtkSelectionData* daten, guint, guint,
                            gpointer selbst) {
    auto* f = static_cast<GtkFenster*>(selbst);
    gchar** uris = gtk_selection_data_get_uris(daten);
    if (!uris) return;
    std::vector<std::string> pfade;
    for (gchar** u = uris; *u; ++u) {
      if (gchar* pfad = g_filename_from_uri(*u, nullptr, nullptr)) {
        pfade.emplace_back(pfad);
        g_free(pfad);
      }
    }
    g_strfreev(uris);
    f->gezogen_ = std::move(pfade);
    f->gezogenBei_ = ziehen;
    if (f->abgelegtBei_ == ziehen) f->dateienGeben(f->gezogen_);
  }

  static gboolean abgelegt(GtkWidget*, GdkDragContext* ziehen, gint, gint, guint, gpointer selbst) {
    auto* f = static_cast<GtkFenster*>(selbst);
    f->abgelegtBei_ = ziehen;
    if (f->gezogenBei_ == ziehen) f->dateienGeben(f->gezogen_);
    return FALSE;  // WebKit legt ab
  }

  // Ein neues Ziehen ist nicht abgelegt, auch wenn GTK seinen Vorgang an derselben Adresse anlegt.
  static gboolean ueberfahren(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer selbst) {
    static_cast<GtkFenster*>(selbst)->abgelegtBei_ = nullptr;
    return FALSE;
  }

  void dateienGeben(const std::vector<std::string>& pfade) {
    if (aufbau_.dateienGegeben) aufbau_.dateienGegeben(pfade);
  }

  static void ansichtSchliesst(WebKitWebView*, gpointer selbst) {
    if (auto* f = static_cast<GtkFenster*>(selbst)->fenster_) gtk_widget_destroy(f);
  }

  static gboolean befehlEmpfangen(WebKitUserContentManager*, JSCValue* wert, WebKitScriptMessageReply* antwort,
                                  gpointer selbst) {
    // A value that is not a string leaves the message empty. That is not valid JSON, so Befehle
    // answers it with an error and the page's call does not hang.
    std::string nachricht;
    if (jsc_value_is_string(wert)) {
      gchar* text = jsc_value_to_string(wert);
      nachricht = text;
      g_free(text);
    }
    JSCContext* js = jsc_value_get_context(wert);
    // The context is only borrowed from the value, and the reply is valid only during the signal.
    // Both get a reference because a command such as saving a document answers long after this
    // method has returned.
    g_object_ref(js);
    webkit_script_message_reply_ref(antwort);
    static_cast<GtkFenster*>(selbst)->aufbau_.befehle(
        std::move(nachricht), [js, antwort](Ergebnis<std::string> ergebnis) {
          // The answer may come from a pool thread, while JavaScript values and the reply belong
          // to the main loop. A result fulfils the page's promise with a string, an error rejects
          // it.
          aufHauptschleife([js, antwort, ergebnis = std::move(ergebnis)] {
            if (ergebnis) {
              JSCValue* text = jsc_value_new_string(js, ergebnis->c_str());
              webkit_script_message_reply_return_value(antwort, text);
              g_object_unref(text);
            } else {
              webkit_script_message_reply_return_error_message(antwort, ergebnis.error().c_str());
            }
            webkit_script_message_reply_unref(antwort);
            g_object_unref(js);
          });
        });
    return TRUE;
  }

  // WebDriver übernimmt das eine Fenster, statt ein neues zu öffnen.
  static void automationBegonnen(WebKitWebContext*, WebKitAutomationSession* sitzung, gpointer selbst) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    // The name is the one plattformStarten set, so it has to be set before a session begins.
    webkit_application_info_set_name(info, g_get_prgname());
    webkit_automation_session_set_application_info(sitzung, info);
    webkit_application_info_unref(info);
    g_signal_connect(sitzung, "create-web-view", G_CALLBACK(&GtkFenster::ansichtFuerAutomation), selbst);
  }

  static WebKitWebView* ansichtFuerAutomation(WebKitAutomationSession*, gpointer selbst) {
    auto* f = static_cast<GtkFenster*>(selbst);
    // Loads the page at the first request for a view. A later request gets the same view with its
    // page untouched, because seiteLaden does nothing the second time.
    f->seiteLaden();
    return f->ansicht_;
  }

  // Das Programmsymbol in allen eingebetteten Größen; der Fenstermanager wählt.
  void symbolSetzen() {
    GList* bilder = nullptr;
    for (int groesse : {16, 24, 32, 48, 64, 128, 256}) {
      const std::string pfad = "/de/velorin/viewer/symbol/" + std::to_string(groesse) + ".png";
      // A size missing from the resources yields null and is skipped, so the remaining sizes are
      // still used.
      if (GdkPixbuf* bild = gdk_pixbuf_new_from_resource(pfad.c_str(), nullptr)) bilder = g_list_append(bilder, bild);
    }
    gtk_window_set_icon_list(GTK_WINDOW(fenster_), bilder);
    // The window holds its own references to the images, so the list is released here together
    // with the ones from loading.
    g_list_free_full(bilder, g_object_unref);
  }

  // Die Seite wird einmal geladen und von der Shell nie neu geladen.
  void seiteLaden() {
    if (geladen_) return;
    geladen_ = true;
    webkit_web_view_load_uri(ansicht_, aufbau_.startAdresse.c_str());
  }

  FensterAufbau aufbau_;
  WebKitWebContext* kontext_ = nullptr;
  WebKitWebView* ansicht_ = nullptr;
  GtkWidget* fenster_ = nullptr;
  bool geladen_ = false;
  // Pfade des laufenden Ziehens und die Zieh-Vorgänge, zu denen Daten kamen und abgelegt wurde.
  std::vector<std::string> gezogen_;
  const GdkDragContext* gezogenBei_ = nullptr;
  const GdkDragContext* abgelegtBei_ = nullptr;
};

// Gibt es einen DRM-Render-Knoten, also eine GPU, deren Puffer sich zwischen Prozessen teilen lassen?
bool renderKnotenVorhanden() {
  glob_t treffer{};
  // Without a match glob returns a non-zero code, which counts as no GPU. The zeroed structure
  // lets globfree run in that case too.
  const bool da = glob("/dev/dri/renderD*", GLOB_NOSORT, nullptr, &treffer) == 0 && treffer.gl_pathc > 0;
  globfree(&treffer);
  return da;
}

}  // namespace

Ergebnis<void> plattformStarten(const std::string& programm, const std::string& anzeigeName) {
  // Ohne GPU (etwa unter Xvfb) rechnet Mesa in Software; WebKits Übergabe der Bilder als DMA-BUF
  // brächte dann nur GL-Aufbau und Shader im Fensterprozess vor dem ersten Bild. Gemeinsamer Speicher
  // tut es ebenso. Ein gesetzter Wert des Benutzers bleibt; gesetzt wird vor jedem weiteren Thread.
  if (!renderKnotenVorhanden()) setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  // Set before GTK starts: GTK gets no command line to take a name from, and under X11 the window
  // class is derived from this one.
  g_set_prgname(programm.c_str());
  g_set_application_name(anzeigeName.c_str());
  // GTK bekommt die Befehlszeile nicht: sie gehört allein dem Projekt.
  if (!gtk_init_check(nullptr, nullptr)) return fehler("Keine grafische Anzeige verfügbar");
  return {};
}

Ergebnis<std::unique_ptr<Fenster>> fensterErstellen(FensterAufbau aufbau) {
  // The object is on the heap before aufbauen hands out its address to signals, so passing the
  // unique_ptr on does not move it. If building fails, the destructor cleans up a window only if
  // one was created.
  auto fenster = std::make_unique<GtkFenster>(std::move(aufbau));
  if (auto ok = fenster->aufbauen(); !ok) return fehler(ok.error());
  return fenster;
}

void aufHauptschleife(std::function<void()> f) {
  // On the thread that runs the main loop, f is executed at once, before this call returns; from
  // other threads it is queued. Callers must not count on a delay, nor hold a lock that f needs.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &aufgabeAusfuehren, new Aufgabe{std::move(f)}, nullptr);
}

}  // namespace vl::shell
