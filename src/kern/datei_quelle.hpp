// datei_quelle.hpp – Projektdatei auf einem lokalen Datenträger.
#pragma once

#include <memory>
#include <string>

#include "quelle.hpp"
#include "verzeichnis.hpp"

namespace vl {

// Nur lesend geöffnet, ohne die Datei für andere Programme zu sperren;
// gelesen wird positionsgenau, ohne gemeinsamen Dateizeiger.
class DateiQuelle final : public Quelle {
 public:
  static Ergebnis<std::shared_ptr<DateiQuelle>> oeffnen(const std::string& pfad);
  ~DateiQuelle() override;
  DateiQuelle(const DateiQuelle&) = delete;
  DateiQuelle& operator=(const DateiQuelle&) = delete;

  Ergebnis<Bytes> lesen(std::uint64_t offset, std::uint64_t laenge) const override;
  // Liest in einen vorhandenen Puffer (ohne Zwischenkopie).
  Ergebnis<void> lesenIn(std::uint64_t offset, std::uint8_t* ziel, std::uint64_t laenge) const;
  Ergebnis<std::uint64_t> groesse() const;
  // Liest ohne Zwischenpuffer in den Puffer des Aufrufers.
  std::unique_ptr<Strom> stromOeffnen(std::uint64_t offset, std::uint64_t laenge) const override;

  // Für Transporte, die einen Ausschnitt stückweise senden: Prüfung vorab, dass erstes und
  // letztes Byte lesbar sind. Eine Datei, die schon vor der Anfrage kürzer wurde, wird so noch
  // mit ihrer Meldung beantwortet, bevor ein Byte hinausgeht.
  Ergebnis<void> sendenPruefen(std::uint64_t offset, std::uint64_t laenge) const;

 private:
  explicit DateiQuelle(int fd) : fd_(fd) {}
  int fd_;
};

// Anzeigename: letzte Komponente des Pfades (leer, wenn es keine gibt).
std::string anzeigenameAusPfad(const std::string& pfad);

// Öffnet eine lokale Projektdatei und liest ihr Inhaltsverzeichnis.
Ergebnis<std::shared_ptr<Verzeichnis>> dateiOeffnen(const std::string& pfad);

namespace meldung {
// FIFO, Gerät oder Socket als Projektdatei: aus ihnen lässt sich kein Inhaltsverzeichnis lesen.
inline constexpr const char* kKeineRegulaereDatei = "Datei kann nicht geöffnet werden: keine reguläre Datei";
// Mit der Beschreibung des Systems zur Fehlernummer.
std::string nichtZuOeffnen(int fehlernummer);
std::string lesefehler(int fehlernummer);
}  // namespace meldung

}  // namespace vl
