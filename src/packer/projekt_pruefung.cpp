// projekt_pruefung.cpp – verständliche Meldungen für fehlerhafte project.json.
//
// Geprüft wird im Durchlauf (SAX), ohne das Dokument als Baum zu halten: importierte
// Projekte haben Hunderttausende Feststellungen, und ein JSON-Baum kostet ein Vielfaches des Textes.
#include "projekt_pruefung.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace vl {

namespace {

using json = nlohmann::json;

// Each open object or list has one of these roles, chosen from its parent's role and the key it
// stands under. Uebrig marks content that is not checked, and everything nested in it is Uebrig
// too.
enum class Art { Wurzel, Leitungen, Leitung, Achse, Punkt, Feststellungen, Feststellung, Uebrig };

// State of one open container. All roles share this struct, and each uses only its own group of
// fields; a child leaves its findings in its parent's frame when it closes.
struct Rahmen {
  Art art;
  std::string schluessel;  // zuletzt gelesener Schlüssel (in Objekten)
  std::size_t anzahl = 0;  // Elemente bisher (in Listen)
  // Leitung
  std::string wo;
  bool achseDa = false;
  std::optional<std::string> achseFehler, feststellungsFehler;
  // Achse: erster Punkt, der keiner ist; Punkt: nur Zahlen bisher
  std::optional<std::size_t> schlechterPunkt;
  bool nurZahlen = true;
  // Feststellung
  bool station = false, sekunden = false, zeitText = false;
};

// Die Reihenfolge der Meldungen folgt der Lesart „erst die Achse, dann die Feststellungen“
// je Leitung, unabhängig von der Reihenfolge der Schlüssel im Text.
class Pruefer : public json::json_sax_t {
 public:
  bool null() override { return wert(Wert::Null); }
  bool boolean(bool) override { return wert(Wert::Sonst); }
  bool number_integer(number_integer_t) override { return wert(Wert::Zahl); }
  bool number_unsigned(number_unsigned_t) override { return wert(Wert::Zahl); }
  bool number_float(number_float_t, const string_t&) override { return wert(Wert::Zahl); }
  bool string(string_t&) override { return wert(Wert::Text); }
  bool binary(binary_t&) override { return wert(Wert::Sonst); }
  bool key(string_t& k) override {
    // A key arrives before its value, so the frame holds it until einordnen handles that value.
    stapel_.back().schluessel = k;
    return true;
  }
  bool start_object(std::size_t) override { return beginn(false); }
  bool start_array(std::size_t) override { return beginn(true); }
  bool end_object() override { return ende(); }
  bool end_array() override { return ende(); }
  // Returning false stops the parser. The frames may then be half filled, which is why urteil
  // looks at kaputt_ before anything else.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    kaputt_ = true;
    return false;
  }

  Ergebnis<void> urteil() const {
    if (kaputt_) return fehler("project.json ist kein gültiges JSON");
    if (!wurzelObjekt_) return fehler("project.json muss ein JSON-Objekt sein");
    // Also covers a missing "leitungen" and one that is not a list, since only elements of a real
    // list are counted.
    if (leitungen_ == 0) return fehler("project.json: „leitungen“ muss mindestens eine Leitung enthalten");
    if (ersterFehler_) return fehler(*ersterFehler_);
    return {};
  }

 private:
  enum class Wert { Null, Zahl, Text, Sonst, Objekt, Liste };

  // Ein Wert (auch der Anfang eines Objekts oder einer Liste) im obersten Rahmen.
  void einordnen(Wert w, std::vector<Rahmen>& neu) {
    if (stapel_.empty()) {
      // A root that is not an object gets the role Uebrig, so nothing inside it is checked and
      // urteil reports the wrong root.
      wurzelObjekt_ = w == Wert::Objekt;
      neu.push_back({w == Wert::Objekt ? Art::Wurzel : Art::Uebrig, {}});
      return;
    }
    Rahmen& r = stapel_.back();
    // Counted when the value begins, so while a child is open, and when it closes, its index is
    // anzahl - 1.
    const std::size_t index = r.anzahl++;
    auto rahmen = [&](Art art) { neu.push_back(Rahmen{art, {}}); };
    const bool container = w == Wert::Objekt || w == Wert::Liste;
    switch (r.art) {
      case Art::Wurzel:
        if (r.schluessel == "leitungen") {
          // If the key appears twice, the last one counts: the number of entries and any error
          // from the earlier list are discarded. "achse" and "feststellungen" are reset in the
          // same way below.
          leitungen_ = 0;
          leitungenListe_ = w == Wert::Liste;
          ersterFehler_.reset();
          if (leitungenListe_) return rahmen(Art::Leitungen);
        }
        break;
      case Art::Leitungen: {
        ++leitungen_;
        const std::string wo = "project.json: leitungen[" + std::to_string(index) + "]";
        if (w != Wert::Objekt) {
          melden(wo + " ist kein Objekt");
          break;
        }
        neu.push_back(Rahmen{Art::Leitung, {}});
        neu.back().wo = wo;
        return;
      }
      case Art::Leitung:
        if (r.schluessel == "achse") {
          // Anything but a list, null included, counts as a missing axis and is reported when the
          // Leitung closes.
          r.achseDa = w == Wert::Liste;
          r.achseFehler.reset();
          if (r.achseDa) return rahmen(Art::Achse);
        } else if (r.schluessel == "feststellungen") {
          r.feststellungsFehler.reset();
          if (w == Wert::Liste) return rahmen(Art::Feststellungen);
          // null is accepted like an absent key; any other value that is not a list is an error.
          if (w != Wert::Null) r.feststellungsFehler = r.wo + ".feststellungen ist keine Liste";
        }
        break;
      case Art::Achse:
        if (w == Wert::Liste) return rahmen(Art::Punkt);
        // Keeps only the first bad index. An object here still gets an Uebrig frame after the
        // switch.
        if (!r.schlechterPunkt) r.schlechterPunkt = index;
        break;
      case Art::Punkt:
        // A nested list or object also spoils the point, even if the number of its elements is
        // right.
        if (w != Wert::Zahl) r.nurZahlen = false;
        break;
      case Art::Feststellungen:
        if (w == Wert::Objekt) return rahmen(Art::Feststellung);
        feststellungMelden(index, "hat keine Zahl als Station");
        break;
      case Art::Feststellung:
        // Presence is noted here, but the combination is judged only in ende, because the keys may
        // come in any order.
        if (r.schluessel == "station") r.station = w == Wert::Zahl;
        else if (r.schluessel == "xmlZeitSek") r.sekunden = w != Wert::Null;
        else if (r.schluessel == "xmlZeit") r.zeitText = w == Wert::Text;
        break;
      case Art::Uebrig:
        break;
    }
    // Every object or list must yield exactly one frame, by an early return above or here, since
    // each end event pops exactly one.
    if (container) rahmen(Art::Uebrig);
  }

  bool wert(Wert w) {
    // Scalars open no frame and have no end event, so whatever einordnen put into this list is
    // dropped.
    std::vector<Rahmen> neu;
    einordnen(w, neu);
    return true;
  }
  bool beginn(bool liste) {
    // New frames are collected apart and pushed afterwards, because einordnen holds a reference
    // into stapel_ that a push could invalidate.
    std::vector<Rahmen> neu;
    einordnen(liste ? Wert::Liste : Wert::Objekt, neu);
    for (auto& r : neu) stapel_.push_back(std::move(r));
    return true;
  }
  bool ende() {
    // The frame is removed before it is judged, so the top of the stack is now its parent, which
    // feststellungMelden relies on.
    Rahmen r = std::move(stapel_.back());
    stapel_.pop_back();
    Rahmen* oben = stapel_.empty() ? nullptr : &stapel_.back();
    switch (r.art) {
      case Art::Punkt:
        // If the second element of an axis is [1, 2], it closes with anzahl 2 while the axis has
        // counted 2 elements, so index 1 is noted.
        if ((r.anzahl != 3 || !r.nurZahlen) && oben && !oben->schlechterPunkt)
          oben->schlechterPunkt = oben->anzahl - 1;
        break;
      case Art::Achse:
        if (!oben) break;
        // Too few points take precedence over a malformed one: an axis of just [[1, 2]] is
        // reported as too short.
        if (r.anzahl < 2) oben->achseFehler = oben->wo + ".achse braucht mindestens zwei Punkte";
        else if (r.schlechterPunkt)
          oben->achseFehler = oben->wo + ".achse[" + std::to_string(*r.schlechterPunkt) + "] ist kein Punkt [x, y, z]";
        break;
      case Art::Feststellung:
        if (!r.station) feststellungMelden(oben->anzahl - 1, "hat keine Zahl als Station");
        else if (r.sekunden && !r.zeitText) feststellungMelden(oben->anzahl - 1, "hat xmlZeitSek ohne xmlZeit");
        break;
      case Art::Leitung:
        // Exactly one message per Leitung is offered, and melden keeps it only if no earlier
        // Leitung has failed.
        if (!r.achseDa) melden(r.wo + ".achse braucht mindestens zwei Punkte");
        else if (r.achseFehler) melden(*r.achseFehler);
        else if (r.feststellungsFehler) melden(*r.feststellungsFehler);
        break;
      default:
        break;
    }
    return true;
  }

  void melden(std::string meldung) {
    if (!ersterFehler_) ersterFehler_ = std::move(meldung);
  }
  // Die erste fehlerhafte Feststellung zählt; gemeldet wird sie erst mit ihrer Leitung.
  void feststellungMelden(std::size_t index, const char* was) {
    // Called only while the Feststellungen list is on top, so the frame beneath it is the Leitung;
    // this holds for a non-object element as well as after ende has popped a Feststellung.
    Rahmen& leitung = stapel_[stapel_.size() - 2];
    if (!leitung.feststellungsFehler)
      leitung.feststellungsFehler = leitung.wo + ".feststellungen[" + std::to_string(index) + "] " + was;
  }

  std::vector<Rahmen> stapel_;
  bool kaputt_ = false, wurzelObjekt_ = false, leitungenListe_ = false;
  std::size_t leitungen_ = 0;
  std::optional<std::string> ersterFehler_;
};

}  // namespace

Ergebnis<void> projektPruefen(const std::string& text) {
  Pruefer p;
  // The parser's return value can be ignored, because a syntax error is recorded in kaputt_ by
  // parse_error.
  json::sax_parse(text, &p);
  return p.urteil();
}

Ergebnis<void> projektDateiPruefen(const std::filesystem::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  if (!ein) return fehler("Datei kann nicht gelesen werden: " + datei.string());
  Pruefer p;
  json::sax_parse(ein, &p);
  // A read error can look like truncated JSON, so it is reported before the verdict on the text.
  if (ein.bad()) return fehler("Lesefehler in " + datei.string());
  return p.urteil();
}

}  // namespace vl
