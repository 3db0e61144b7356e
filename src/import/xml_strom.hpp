// xml_strom.hpp – liest ein XML-Dokument im Strom und gibt ausgewählte Teilbäume einzeln heraus.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ergebnis.hpp"

struct _xmlNode;

namespace vl::imp {

// Ein Feld, dessen Text eine Zahl ist, aber keine endliche („nan“, „inf“, „1e999“): es zählt als fehlend.
struct NichtEndlich {
  std::string feld, text;
};

// Ein Element eines herausgegebenen Teilbaums; gültig nur während des Rückrufs.
// Elemente werden nach ihrem lokalen Namen gefunden, der Namensraum zählt nicht.
class XmlElement {
 public:
  explicit XmlElement(_xmlNode* knoten, std::vector<NichtEndlich>* nichtEndlich = nullptr)
      : k_(knoten), nichtEndlich_(nichtEndlich) {}
  // Dasselbe Element; zahl() meldet hier und in allen Nachfahren nicht endliche Zahlen nach `ziel`.
  XmlElement mitMeldungen(std::vector<NichtEndlich>& ziel) const { return XmlElement(k_, &ziel); }
  explicit operator bool() const { return k_ != nullptr; }
  std::string_view name() const;
  XmlElement kind(std::string_view name) const;  // erstes Kindelement des Namens
  std::vector<XmlElement> kinder(std::string_view name) const;
  // Erstes Element des Pfads aus Kindnamen, etwa {"Geometrie", "Geometriedaten"}.
  XmlElement pfad(std::initializer_list<std::string_view> namen) const;
  std::string text() const;                                       // Textinhalt in UTF-8, getrimmt
  std::string text(std::string_view kindName) const;              // Text des ersten Kindes, leer ohne
  std::optional<double> zahl(std::string_view kindName) const;    // endliche Dezimalzahl des ersten Kindes
  // Dasselbe, aber das Trennzeichen darf auch ein Komma sein (DWA-M 150 kennt beide, auch in einer Datei).
  std::optional<double> zahlMitKomma(std::string_view kindName) const;

 private:
  std::optional<double> zahlAusText(std::string_view kindName, const std::string& text) const;
  _xmlNode* k_;
  std::vector<NichtEndlich>* nichtEndlich_;
};

struct XmlWurzel {
  std::string name, namensraum;
};

// Liest die Datei einmal durch. `wurzel` entscheidet über das erste Element (Fehler bricht ab);
// jedes Element, dessen lokaler Name in `teilbaeume` steht, kommt als Ganzes an `nimm`, seine
// Kinder werden danach nicht einzeln gelesen. Es wird nie mehr als ein solcher Teilbaum gehalten.
Ergebnis<void> xmlStromLesen(const std::filesystem::path& datei,
                             const std::function<Ergebnis<void>(const XmlWurzel&)>& wurzel,
                             const std::vector<std::string>& teilbaeume,
                             const std::function<Ergebnis<void>(const XmlElement&)>& nimm);

// Endliche Dezimalzahl im Format des Schemas (Punkt als Trennzeichen); nichts bei anderem Text.
// `nichtEndlich` sagt, ob der Text zwar eine Zahl war, aber keine endliche (auch außerhalb von double).
std::optional<double> dezimal(std::string_view text, bool* nichtEndlich = nullptr);

}  // namespace vl::imp
