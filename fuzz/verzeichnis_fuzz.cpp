// verzeichnis_fuzz.cpp – der Verzeichnisleser über eine Quelle im Speicher: die Eingabe ist
// die ganze Projektdatei, gelesen in beiden Kopfmodi, dann der Datenoffset jedes Eintrags.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gegenprobe.hpp"
#include "speicher_quelle.hpp"
#include "verzeichnis.hpp"

namespace {

namespace m = vl::meldung;

// Treats the input as a complete project file in memory, opens it in both header modes and holds
// the results against each other. sofort must deliver entries whose data offset is already known,
// beiBedarf entries whose offset stays empty until datenOffset is called. Both directories pass
// through pruefeVerzeichnis, and offsets obtained through pruefeDatenoffset. sofort may fail where
// beiBedarf succeeds, but not the reverse. The final comparison of both modes depends on the
// preceding loop having filled the on-demand offsets.
bool beginntMit(const std::string& s, std::string_view anfang) { return s.starts_with(anfang); }

// Jede Meldung des Öffnens ist eine der bekannten, mit dem Namen eines Eintrags dahinter.
bool bekannteMeldung(const std::string& s) {
  return s == m::kKeinVerzeichnis || s == m::kZip64Beschaedigt || s == m::kAbgeschnitten ||
         s == m::kVerzeichnisBeschaedigt || s == m::kLeseAbgeschnitten || s == m::kZuVieleEintraege ||
         beginntMit(s, m::kKompression) || beginntMit(s, m::kEintragBeschaedigt) ||
         beginntMit(s, m::kUeberDateiende);
}

// The subset of messages a local header may cause. It applies when only sofort fails to open and
// when datenOffset fails later; a compression message is not expected at either point.
bool kopfMeldung(const std::string& s) {
  return beginntMit(s, m::kEintragBeschaedigt) || beginntMit(s, m::kUeberDateiende) ||
         s == m::kLeseAbgeschnitten;
}

// Gemeinsame Eigenschaften jedes gelesenen Verzeichnisses.
void pruefeVerzeichnis(const vl::Verzeichnis& v, std::uint64_t dateiGroesse) {
  VL_PRUEFEN(v.dateiGroesse == dateiGroesse, "Dateigröße");
  for (const auto& [name, e] : v.eintraege) {
    VL_PRUEFEN(name == e.name, "Schlüssel und Name: " + name);
    VL_PRUEFEN(gegenprobe::gueltigesUtf8(name), "Name kein UTF-8");
    // The first comparison protects the unsigned subtraction: with 100 bytes and kopfOffset 120 it
    // would wrap to a huge value and pass. 30 is the fixed part of a ZIP local header, so in 100
    // bytes the last valid kopfOffset is 70.
    VL_PRUEFEN(e.kopfOffset <= dateiGroesse && dateiGroesse - e.kopfOffset >= 30,
               "lokaler Kopf hinter dem Dateiende: " + name);
    // Compares addresses, not contents: suche must return the stored entry itself, not an equal
    // copy.
    VL_PRUEFEN(v.suche(name) == &e, "Suche findet den Eintrag nicht: " + name);
  }
}

// Datenoffset eines Eintrags: innerhalb der Datei, hinter dem lokalen Kopf, lesbar.
void pruefeDatenoffset(const vl::Verzeichnis& v, const vl::Eintrag& e, std::uint64_t offset) {
  // The addition cannot overflow, because pruefeVerzeichnis has already bounded kopfOffset by the
  // file size.
  VL_PRUEFEN(offset >= e.kopfOffset + 30, "Datenoffset vor dem Kopfende: " + e.name);
  // Comparing the size with the remaining bytes avoids offset + groesse, which could overflow for
  // a huge groesse.
  VL_PRUEFEN(offset <= v.dateiGroesse && e.groesse <= v.dateiGroesse - offset,
             "Daten hinter dem Dateiende: " + e.name);
  // Reads at most the last 64 bytes: offset 200 and size 1000 give a read at 1136. An empty entry
  // asks for 0 bytes, and that must succeed too.
  const std::uint64_t probe = e.groesse < 64 ? e.groesse : 64;
  const auto bytes = v.quelle->lesen(offset + e.groesse - probe, probe);
  VL_PRUEFEN(bytes && bytes->size() == probe, "Datenende nicht lesbar: " + e.name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t laenge) {
  // Both modes read from this one source, so different results cannot stem from different data.
  auto quelle = std::make_shared<const vl::SpeicherQuelle>(vl::Bytes(daten, daten + laenge));
  const std::uint64_t groesse = laenge;

  const auto sofort = vl::verzeichnisLesen(quelle, groesse, "fuzz.vl3d", vl::Kopfmodus::sofort);
  const auto bedarf = vl::verzeichnisLesen(quelle, groesse, "fuzz.vl3d", vl::Kopfmodus::beiBedarf);
  if (!sofort) VL_PRUEFEN(bekannteMeldung(sofort.error()), "unbekannte Meldung: " + sofort.error());
  if (!bedarf) VL_PRUEFEN(bekannteMeldung(bedarf.error()), "unbekannte Meldung: " + bedarf.error());

  // Die lokalen Köpfe sind die einzige zusätzliche Prüfung des sofortigen Modus.
  if (!bedarf) VL_PRUEFEN(!sofort, "sofort gelesen, bei Bedarf nicht: " + bedarf.error());
  if (bedarf && !sofort) VL_PRUEFEN(kopfMeldung(sofort.error()), "sofort: " + sofort.error());

  if (sofort) {
    const vl::Verzeichnis& v = **sofort;
    VL_PRUEFEN(v.name == "fuzz.vl3d", "Anzeigename");
    pruefeVerzeichnis(v, groesse);
    for (const auto& [name, e] : v.eintraege) {
      // 0 marks an unknown offset and cannot collide with a real one, as data starts at least 30
      // bytes into the file.
      VL_PRUEFEN(e.bekannterDatenOffset() != 0, "Zelle leer nach dem Öffnen: " + name);
      const auto offset = vl::datenOffset(v, e);
      VL_PRUEFEN(offset && *offset == e.bekannterDatenOffset(), "Datenoffset: " + name);
      pruefeDatenoffset(v, e, *offset);
    }
  }

  if (bedarf) {
    const vl::Verzeichnis& v = **bedarf;
    pruefeVerzeichnis(v, groesse);
    for (const auto& [name, e] : v.eintraege) {
      // Must run before the first datenOffset call, which fills the cell even though the entry is
      // reached through a const reference.
      VL_PRUEFEN(e.bekannterDatenOffset() == 0, "Zelle vor der ersten Nutzung gefüllt: " + name);
      const auto erst = vl::datenOffset(v, e);
      const auto dann = vl::datenOffset(v, e);
      VL_PRUEFEN(erst.has_value() == dann.has_value(), "zweiter Aufruf anders: " + name);
      if (!erst) {
        VL_PRUEFEN(kopfMeldung(erst.error()) && erst.error() == dann.error(),
                   "Meldung des Datenoffsets: " + erst.error());
        // A failure must leave the cell at 0, otherwise a later call could take it for a valid
        // offset.
        VL_PRUEFEN(e.bekannterDatenOffset() == 0, "Fehlschlag gemerkt: " + name);
        // Opening with sofort requires usable headers throughout, so a header failing here
        // contradicts that success.
        VL_PRUEFEN(!sofort, "sofort gelesen, Datenoffset scheitert bei Bedarf: " + name);
        continue;
      }
      VL_PRUEFEN(*erst == *dann && e.bekannterDatenOffset() == *erst, "Zelle: " + name);
      pruefeDatenoffset(v, e, *erst);
    }
    if (sofort) {
      // Beide Modi sehen dieselben Einträge mit denselben Werten.
      const auto& a = (*sofort)->eintraege;
      // Equal sizes are checked first because the loop advances it without testing for the end.
      VL_PRUEFEN(a.size() == v.eintraege.size(), "Anzahl der Einträge je Modus");
      auto it = a.begin();
      for (const auto& [name, e] : v.eintraege) {
        // The offsets can only match because the loop above called datenOffset for each entry;
        // before that, the on-demand side would still hold 0.
        VL_PRUEFEN(it->first == name && it->second.groesse == e.groesse &&
                       it->second.kopfOffset == e.kopfOffset &&
                       it->second.bekannterDatenOffset() == e.bekannterDatenOffset(),
                   "Eintrag je Modus verschieden: " + name);
        ++it;
      }
    }
  }
  return 0;
}
