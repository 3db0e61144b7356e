// xml_strom.cpp – libxml2s Strom-Leser: Kodierung nach Deklaration, Ausgabe in UTF-8, ohne Netz
// und ohne Entitäten (von außen geladen wird nichts, eine DTD, die welche deklariert, ist abgelehnt).
#include "xml_strom.hpp"

#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

namespace vl::imp {

namespace {

// Wraps libxml2's pull reader so that a large document is read with one selected subtree in memory
// at a time. xmlStromLesen has the root checked by one callback, then expands each wanted element
// and hands it to the other as an XmlElement, a non-owning view of the parser's node. Lookups on a
// view that points to nothing yield empty results, so callers can chain them without checks.
std::string_view sicht(const xmlChar* s) { return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view(); }

std::string trimmen(std::string s) {
  const auto leer = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t a = 0, b = s.size();
  while (a < b && leer(s[a])) ++a;
  while (b > a && leer(s[b - 1])) --b;
  return s.substr(a, b - a);
}

struct LeserFrei {
  void operator()(xmlTextReader* r) const { xmlFreeTextReader(r); }
};

// Merkt die Zeile des ersten Fehlers; der englische Text des Parsers hilft dem Nutzer nicht. Ob es
// überhaupt XML war, sagt die Art: ohne Anfangsmarke ist es ein anderes Format.
struct ParserFehler {
  std::string zeile;
  bool keinXml = false;
};

void fehlerMerken(void* ziel, const xmlError* e) {
  auto* f = static_cast<ParserFehler*>(ziel);
  if (!f->zeile.empty() || !e || e->level < XML_ERR_ERROR) return;
  f->zeile = "Zeile " + std::to_string(e->line);
  f->keinXml = e->code == XML_ERR_DOCUMENT_EMPTY || e->code == XML_ERR_DOCUMENT_START;
}

// Allgemeine oder Parameter-Entitäten in der internen DTD; eine externe wird nie geladen.
bool entitaetenDeklariert(const xmlNode* knoten) {
  const xmlDtd* dtd = knoten && knoten->doc ? knoten->doc->intSubset : nullptr;
  return dtd && (dtd->entities || dtd->pentities);
}

}  // namespace

std::string_view XmlElement::name() const { return k_ ? sicht(k_->name) : std::string_view(); }

XmlElement XmlElement::kind(std::string_view name) const {
  if (!k_) return XmlElement(nullptr, nichtEndlich_);
  for (xmlNode* c = k_->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && sicht(c->name) == name) return XmlElement(c, nichtEndlich_);
  return XmlElement(nullptr, nichtEndlich_);
}

std::vector<XmlElement> XmlElement::kinder(std::string_view name) const {
  std::vector<XmlElement> alle;
  if (!k_) return alle;
  for (xmlNode* c = k_->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && sicht(c->name) == name) alle.emplace_back(c, nichtEndlich_);
  return alle;
}

XmlElement XmlElement::pfad(std::initializer_list<std::string_view> namen) const {
  XmlElement e = *this;
  // A missing step makes e empty, and the remaining steps then leave it empty.
  for (auto n : namen) e = e.kind(n);
  return e;
}

std::string XmlElement::text() const {
  if (!k_) return {};
  // Joins the text of all descendants into a string that the caller must release with xmlFree; it
  // may be null, which sicht turns into an empty view.
  xmlChar* inhalt = xmlNodeGetContent(k_);
  std::string s(sicht(inhalt));
  xmlFree(inhalt);
  return trimmen(std::move(s));
}

std::string XmlElement::text(std::string_view kindName) const { return kind(kindName).text(); }

std::optional<double> XmlElement::zahl(std::string_view kindName) const { return zahlAusText(kindName, text(kindName)); }

std::optional<double> XmlElement::zahlMitKomma(std::string_view kindName) const {
  std::string t = text(kindName);
  if (std::count(t.begin(), t.end(), ',') == 1 && t.find('.') == std::string::npos) t[t.find(',')] = '.';
  return zahlAusText(kindName, t);
}

std::optional<double> XmlElement::zahlAusText(std::string_view kindName, const std::string& t) const {
  bool nichtEndlich = false;
  const auto wert = dezimal(t, &nichtEndlich);
  // Der Text ist ganz eine Zahl, also ASCII: gekürzt zerschneidet er kein Zeichen.
  if (nichtEndlich && nichtEndlich_) nichtEndlich_->push_back({std::string(kindName), t.size() > 40 ? t.substr(0, 40) + "…" : t});
  return wert;
}

std::optional<double> dezimal(std::string_view text, bool* nichtEndlich) {
  if (nichtEndlich) *nichtEndlich = false;
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  double wert = 0;
  const auto [ende, ec] = std::from_chars(text.data(), text.data() + text.size(), wert);
  if (ende != text.data() + text.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
    return std::nullopt;
  // from_chars liest auch „nan“ und „inf“; über den Bereich von double hinaus meldet es out_of_range.
  if (ec == std::errc::result_out_of_range || !std::isfinite(wert)) {
    if (nichtEndlich) *nichtEndlich = true;
    return std::nullopt;
  }
  return wert;
}

Ergebnis<void> xmlStromLesen(const std::filesystem::path& datei,
                             const std::function<Ergebnis<void>(const XmlWurzel&)>& wurzel,
                             const std::vector<std::string>& teilbaeume,
                             const std::function<Ergebnis<void>(const XmlElement&)>& nimm) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(datei, ec)) return fehler("Datei nicht gefunden: " + datei.string());
  // Ohne XML_PARSE_NOENT und DTD-Laden bleiben Entitäten unersetzt und nichts wird nachgeladen; ohne
  // XML_PARSE_HUGE gelten die Grenzen des Parsers je Knoten (der Strom selbst darf beliebig lang sein).
  std::unique_ptr<xmlTextReader, LeserFrei> leser(
      xmlReaderForFile(datei.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_COMPACT));
  if (!leser) return fehler("Datei kann nicht gelesen werden: " + datei.string());
  ParserFehler parserFehler;
  xmlTextReaderSetStructuredErrorHandler(
      leser.get(), [](void* z, xmlErrorPtr e) { fehlerMerken(z, e); }, &parserFehler);

  bool wurzelGesehen = false;
  int stand = xmlTextReaderRead(leser.get());
  while (stand == 1) {
    if (xmlTextReaderNodeType(leser.get()) != XML_READER_TYPE_ELEMENT) {
      stand = xmlTextReaderRead(leser.get());
      continue;
    }
    const std::string_view name = sicht(xmlTextReaderConstLocalName(leser.get()));
    if (!wurzelGesehen) {
      wurzelGesehen = true;
      if (auto ok = wurzel({std::string(name), std::string(sicht(xmlTextReaderConstNamespaceUri(leser.get())))}); !ok)
        return ok;
      // Die DTD ist hier vollständig gelesen, ersetzt ist noch nichts: Entitäten braucht kein
      // Austauschformat, und schon eine, oft genug genannt, vervielfacht das Dokument.
      if (entitaetenDeklariert(xmlTextReaderCurrentNode(leser.get())))
        return fehler(datei.string() + " ist abgelehnt: seine DTD deklariert Entitäten (Austauschdateien brauchen "
                                       "keine, und ihr Ersetzen kann das Dokument um ein Vielfaches vergrößern)");
      stand = xmlTextReaderRead(leser.get());
      continue;
    }
    bool gesucht = false;
    for (const auto& t : teilbaeume) gesucht = gesucht || t == name;
    if (!gesucht) {
      stand = xmlTextReaderRead(leser.get());
      continue;
    }
    xmlNode* knoten = xmlTextReaderExpand(leser.get());
    if (!knoten) break;
    if (auto ok = nimm(XmlElement(knoten)); !ok) return ok;
    stand = xmlTextReaderNext(leser.get());
  }
  // Ein kleines Dokument liest der Parser vorab ganz: sein Fehler kann vor der Wurzel gemeldet werden.
  if (!wurzelGesehen && (parserFehler.zeile.empty() || parserFehler.keinXml))
    return fehler(datei.string() + " ist keine XML-Datei");
  if (stand != 0 || !parserFehler.zeile.empty()) {
    return fehler(datei.string() + " ist kein gültiges XML (" +
                  (parserFehler.zeile.empty() ? std::string("Lesefehler") : parserFehler.zeile) + ")");
  }
  return {};
}

}  // namespace vl::imp
