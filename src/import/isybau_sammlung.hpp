// isybau_sammlung.hpp – alles, was aus den XML-Dateien gelesen wurde, bevor das Projekt entsteht.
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

// Stammdaten und Filme sind klein und bleiben im Speicher. Die Inspektionen – der große Teil eines
// Exports – gehen als eine JSON-Zeile je Inspektion in eine Zwischendatei; im Speicher bleibt nur,
// wo sie steht. So wächst der Speicher nicht mit der Zahl der Feststellungen.
class Sammlung {
 public:
  using Fortschritt = std::function<void(const std::string&)>;

  Sammlung(const std::filesystem::path& zwischendatei, Fortschritt fortschritt);

  // Liest eine Datei im Strom; Fehler: keine ISYBAU-XML, kein gültiges XML, nicht lesbar.
  Ergebnis<void> dateiLesen(const std::filesystem::path& datei);

  struct Verweis {
    std::uint64_t offset = 0, laenge = 0;
    std::string datum;
  };

  std::string name, version, crsHoehe, crsLage;
  std::map<std::string, KnotenSatz> knoten;
  std::vector<std::string> knotenFolge;
  std::map<std::string, HaltungSatz> haltungen;
  std::vector<std::string> haltungsFolge;    // Stammdaten in Lesereihenfolge
  std::vector<std::string> nurInspiziert;    // Haltungen, die nur in Zustandsdaten vorkommen
  std::map<std::string, std::vector<Verweis>> inspektionen;
  std::vector<FilmSatz> filme;
  std::size_t schachtInspektionen = 0, gelesenFeststellungen = 0;
  std::set<std::string> anschlussleitungen;  // Namen aus Stamm- und Zustandsdaten, nicht übernommen
  std::vector<std::string> warnungen;        // beim Lesen, fertige deutsche Sätze

  // Die Inspektion einer Haltung, die übernommen wird: die mit dem jüngsten Datum, bei gleichem
  // die spätere. `anzahl` sagt, wie viele es gab.
  Ergebnis<std::optional<InspektionSatz>> inspektionFuer(const std::string& haltung, std::size_t& anzahl,
                                                         std::string& datum);
  Ergebnis<void> zwischendateiSchliessen();

 private:
  Ergebnis<void> inspektionAblegen(InspektionSatz satz);
  void nichtEndlicheMelden(const std::vector<NichtEndlich>& felder, std::string_view art, const XmlElement& objekt,
                           std::string_view namensfeld);

  std::filesystem::path zwischenPfad_;
  std::ofstream zwischen_;
  std::uint64_t zwischenGroesse_ = 0;
  Fortschritt fortschritt_;
  std::size_t naechsteMeldung_ = 100000;
};

inline constexpr const char* kNamensraum2013 = "http://www.ofd-hannover.la/Identifikation";
inline constexpr const char* kNamensraum2017 = "http://www.bfr-abwasser.de";

}  // namespace vl::imp
