// befehle.hpp – die Befehle, die die Seite über die Brücke aufrufen darf, als Tabelle.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "plattform.hpp"

namespace vl::shell {

struct Befehl {
  std::string name;  // genau so, wie die Seite ihn nennt
  std::function<void(const nlohmann::json& argumente, BefehlsAntworter antwort)> ausfuehren;
};

class Befehle {
 public:
  explicit Befehle(std::vector<Befehl> tabelle) : tabelle_(std::move(tabelle)) {}

  // Nachricht der Brücke: {"name": …, "args": …} als JSON-Text. Jeder andere Name wird abgelehnt.
  void ausfuehren(const std::string& nachricht, BefehlsAntworter antwort) const;
  void hinzufuegen(Befehl befehl) { tabelle_.push_back(std::move(befehl)); }

 private:
  std::vector<Befehl> tabelle_;
};

// Die Hintergrundarbeit eines Befehls: was ihr unerwartet entkommt, lehnt den Befehl mit der
// Meldung ab, statt den Thread und mit ihm das Programm zu beenden.
std::function<void()> mitFehlerAntwort(BefehlsAntworter antwort, std::function<void()> arbeit);

struct DokumentDienste;
struct UpdateDienste;
// Die Befehle der App: Dokument- und Tabellenexport und Aktualisierung mit den Diensten der Plattform.
std::vector<Befehl> befehlsTabelle(DokumentDienste dokument, UpdateDienste update);

}  // namespace vl::shell
