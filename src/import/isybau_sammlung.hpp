// isybau_sammlung.hpp – alles, was aus den Austauschdateien gelesen wurde, bevor das Projekt entsteht.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ergebnis.hpp"
#include "isybau_daten.hpp"

namespace vl::imp {

// Die beiden Austauschformate, an ihrem Inhalt erkannt.
enum class Format { isybau, dwa };

// Stammdaten und Filme sind klein und bleiben im Speicher. Die Inspektionen – der große Teil eines
// Exports – gehen als eine JSON-Zeile je Inspektion in eine Zwischendatei; im Speicher bleibt nur,
// wo sie steht. So wächst der Speicher nicht mit der Zahl der Feststellungen.
class Sammlung {
 public:
  using Fortschritt = std::function<void(const std::string&)>;

  Sammlung(const std::filesystem::path& zwischendatei, Fortschritt fortschritt);

  // Liest eine ISYBAU- oder DWA-M-150-Datei im Strom; Fehler: keins der Formate, kein gültiges XML,
  // nicht lesbar.
  Ergebnis<void> dateiLesen(const std::filesystem::path& datei);

  struct Verweis {
    std::uint64_t offset = 0, laenge = 0;
    std::string datum, uhrzeit;
  };

  std::string name, version, crsHoehe, crsLage;
  std::set<std::string> formate;  // „ISYBAU-XML 2013-02“, „DWA-M 150 04-2010“ …
  std::map<std::string, KnotenSatz> knoten;
  std::vector<std::string> knotenFolge;
  std::map<std::string, HaltungSatz> haltungen;  // auch Anschlussleitungen
  std::vector<std::string> haltungsFolge;        // Stammdaten in Lesereihenfolge
  std::vector<std::string> nurInspiziert;        // Haltungen, die nur in Zustandsdaten vorkommen
  std::map<std::string, std::vector<Verweis>> inspektionen;        // Haltung/Anschlussleitung → Inspektionen
  std::map<std::string, std::vector<Verweis>> schachtInspektionen;  // Schacht → Inspektionen
  std::vector<FilmSatz> filme;
  std::map<std::string, nlohmann::json> auftraege;  // Auftragskennung → Angaben für seine Inspektionen
  std::size_t gelesenFeststellungen = 0;
  std::vector<std::string> warnungen;  // beim Lesen, fertige deutsche Sätze

  // Alle Inspektionen eines Objekts, die jüngste zuerst (nach Datum, dann Uhrzeit; gleiche oder
  // fehlende Daten in der Reihenfolge der Dateien, ohne Datum nach denen mit).
  Ergebnis<std::vector<InspektionSatz>> inspektionenVon(const std::string& objekt, bool schacht);
  Ergebnis<void> zwischendateiSchliessen();

  // Für die Leser der Formate: eine Inspektion ablegen, einen Satz des Lesens melden.
  Ergebnis<void> inspektionAblegen(InspektionSatz satz);
  void knotenAblegen(KnotenSatz k);
  void haltungAblegen(HaltungSatz h);
  void nichtEndlicheMelden(const std::vector<NichtEndlich>& felder, std::string_view art, const std::string& objekt);

 private:
  Ergebnis<void> isybauSatz(const XmlElement& e, const std::string& quelle);
  Ergebnis<void> dwaSatz(const XmlElement& e, const std::string& quelle);

  std::filesystem::path zwischenPfad_;
  std::ofstream zwischen_;
  std::uint64_t zwischenGroesse_ = 0;
  Fortschritt fortschritt_;
  std::size_t naechsteMeldung_ = 100000;
  std::map<std::string, std::size_t> dwaFilmIndex_;  // Filmname aus HI116/KI116 → Platz in filme
};

inline constexpr const char* kNamensraum2013 = "http://www.ofd-hannover.la/Identifikation";
inline constexpr const char* kNamensraum2017 = "http://www.bfr-abwasser.de";

// Das Format einer Datei an ihrem Inhalt: ISYBAU an der Wurzel „Identifikation“ in einem der beiden
// Namensräume, DWA-M 150 an der Wurzel „DATA“ mit dem Kopf „FD“, dessen FD001 die Fassung nennt.
std::optional<Format> austauschFormat(const std::filesystem::path& datei);

}  // namespace vl::imp
