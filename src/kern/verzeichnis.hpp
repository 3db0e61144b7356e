// verzeichnis.hpp – Inhaltsverzeichnis einer Projektdatei (ZIP, nur gespeicherte Einträge).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ergebnis.hpp"
#include "quelle.hpp"

namespace vl {

struct Eintrag {
  std::string name;
  std::uint64_t groesse = 0;
  std::uint64_t kopfOffset = 0;  // Offset des lokalen Kopfes
  // Einmal beschreibbar: 0 heißt „noch nicht berechnet“ (ein Datenoffset ist
  // immer mindestens 30). Der zuerst gespeicherte Wert bleibt.
  mutable std::atomic<std::uint64_t> datenOffsetZelle{0};

  Eintrag() = default;
  Eintrag(const Eintrag& e)
      : name(e.name), groesse(e.groesse), kopfOffset(e.kopfOffset),
        datenOffsetZelle(e.datenOffsetZelle.load()) {}
  Eintrag& operator=(const Eintrag& e) {
    name = e.name;
    groesse = e.groesse;
    kopfOffset = e.kopfOffset;
    datenOffsetZelle.store(e.datenOffsetZelle.load());
    return *this;
  }
  std::uint64_t bekannterDatenOffset() const { return datenOffsetZelle.load(); }
};

// Lokale Dateien lesen alle lokalen Köpfe beim Öffnen, entfernte Quellen erst
// bei der ersten Nutzung eines Eintrags (ein Request pro Eintrag wäre zu teuer).
enum class Kopfmodus { sofort, beiBedarf };

struct Verzeichnis {
  std::string name;
  std::shared_ptr<const Quelle> quelle;
  std::uint64_t dateiGroesse = 0;
  std::map<std::string, Eintrag> eintraege;  // nach Bytes des Namens geordnet
  // Wie viele Datenoffsets nach dem Öffnen bekannt wurden (Kopfmodus beiBedarf): wächst die Zahl,
  // nennt das Indexdokument andere Offsets.
  mutable std::atomic<std::uint64_t> spaeterBekannt{0};

  const Eintrag* suche(const std::string& name) const;
  std::uint64_t bekannteOffsets() const { return spaeterBekannt.load(); }
};

// Mehr Einträge hat kein echtes Projekt; ein Container mit mehr kostete beim Öffnen und im
// Indexdokument Zeit und Speicher ohne Nutzen.
inline constexpr std::uint64_t kHoechstensEintraege = 1000000;

Ergebnis<std::shared_ptr<Verzeichnis>> verzeichnisLesen(std::shared_ptr<const Quelle> quelle,
                                                        std::uint64_t dateiGroesse,
                                                        std::string name, Kopfmodus modus);

// Datenoffset eines Eintrags; liest den lokalen Kopf, wenn er noch fehlt.
// Ein Fehlschlag wird nicht gemerkt: der nächste Aufruf versucht es erneut.
Ergebnis<std::uint64_t> datenOffset(const Verzeichnis& v, const Eintrag& e);

namespace meldung {
inline constexpr const char* kKeinVerzeichnis =
    "Keine gültige Projektdatei (Inhaltsverzeichnis fehlt – Download unvollständig?)";
inline constexpr const char* kZip64Beschaedigt = "ZIP64-Verzeichnis beschädigt";
inline constexpr const char* kAbgeschnitten = "Datei ist abgeschnitten (Download unvollständig)";
inline constexpr const char* kVerzeichnisBeschaedigt = "Inhaltsverzeichnis beschädigt";
inline constexpr const char* kKompression = "Nicht unterstützte Kompression in ";
inline constexpr const char* kEintragBeschaedigt = "Eintrag beschädigt: ";
inline constexpr const char* kUeberDateiende = "Eintrag reicht über Dateiende: ";
inline constexpr const char* kZuVieleEintraege =
    "Keine gültige Projektdatei (mehr als 1.000.000 Einträge im Inhaltsverzeichnis)";
}  // namespace meldung

}  // namespace vl
