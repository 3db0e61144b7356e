// ordovan_quelle.hpp – Projektdatei auf einem Ordovan-Server, gelesen mit HTTP-Range-Anfragen.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "quelle.hpp"
#include "verzeichnis.hpp"

namespace vl {

// Einstellungen des HTTP-Klienten. Das Programm nutzt immer die Vorgaben; Tests
// verkürzen die Fristen und vertrauen einer eigenen Test-CA, nur für sich.
struct OrdovanEinstellungen {
  std::chrono::milliseconds verbindenFrist{15000};
  // Längste Wartezeit auf Daten; eine ganze Anfrage hat keine Zeitgrenze.
  std::chrono::seconds lesePause{90};
  std::string caDatei;  // leer: die Vertrauensanker des Systems
};

// Ein HTTP-Klient je Projekt, geteilt von allen Anfrage-Threads. Nichts wird
// zwischengespeichert: jeder Lesezugriff geht ins Netz, ohne Vorauslesen.
class OrdovanQuelle final : public Quelle {
 public:
  // `adresse` muss schon geprüft sein (ordovanAdresseGeprueft).
  static Ergebnis<std::shared_ptr<OrdovanQuelle>> erstellen(std::string adresse,
                                                           const OrdovanEinstellungen& einstellungen = {});
  ~OrdovanQuelle() override;
  OrdovanQuelle(const OrdovanQuelle&) = delete;
  OrdovanQuelle& operator=(const OrdovanQuelle&) = delete;

  // Genau `laenge` Bytes; eine kurze Antwort wird mit einer Anfrage für den Rest
  // fortgesetzt, Bytes über den Bereich hinaus werden nicht gelesen.
  Ergebnis<Bytes> lesen(std::uint64_t offset, std::uint64_t laenge) const override;
  // Dieselben Anfragen wie lesen(), aber mit höchstens einem kleinen Vorrat im Speicher: der
  // Inhalt fließt nur so schnell, wie der Leser ihn abnimmt.
  std::unique_ptr<Strom> stromOeffnen(std::uint64_t offset, std::uint64_t laenge) const override;
  // Dateigröße aus dem Content-Range einer Anfrage nach „bytes=0-0“.
  Ergebnis<std::uint64_t> groesseErfragen() const;
  const std::string& adresse() const;

  struct Klient;

 private:
  explicit OrdovanQuelle(std::unique_ptr<Klient> klient);
  std::unique_ptr<Klient> klient_;
};

// Öffnet einen Ordovan-Link: Link prüfen, Größe erfragen, Verzeichnis lesen. Die
// lokalen Köpfe werden erst bei der ersten Nutzung eines Eintrags gelesen, so
// kostet das Öffnen drei Anfragen (vier mit ZIP64), unabhängig von der Zahl der Einträge.
Ergebnis<std::shared_ptr<Verzeichnis>> linkOeffnen(const std::string& link,
                                                   const OrdovanEinstellungen& einstellungen = {});

namespace meldung {
inline constexpr const char* kKeineGroesse = "Der Ordovan nennt keine Dateigröße.";
inline constexpr const char* kKeineTeilstuecke = "Der Ordovan liefert keine Teilstücke.";
inline constexpr const char* kOrdovanKuerzer = "Datei im Ordovan ist kürzer als erwartet.";
inline constexpr const char* kVerbindungAbgebrochen = "Verbindung abgebrochen: ";
inline constexpr const char* kLinkAbgelaufen =
    "Der Link ist abgelaufen oder ungültig. Bitte im Ordovan erneut auf „Im Velorin Viewer öffnen“ tippen.";
std::string keineVerbindung(const std::string& fehlertext);
std::string ordovanFehlerstatus(long status);
}  // namespace meldung

}  // namespace vl
