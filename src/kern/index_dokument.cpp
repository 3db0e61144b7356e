// index_dokument.cpp – baut das Indexdokument als Text, ohne Baum im Speicher, und hält es vor.
#include "index_dokument.hpp"

#include <nlohmann/json.hpp>
#include <string_view>

namespace vl {

namespace {

template <class Puffer>
void anhaengen(Puffer& aus, std::string_view text) {
  aus.insert(aus.end(), text.begin(), text.end());
}

// Ein JSON-Text mit denselben Maskierungen wie jedes andere Dokument des Lesedienstes.
template <class Puffer>
void jsonText(Puffer& aus, const std::string& text) {
  anhaengen(aus, nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Unmittelbar als Text: ein JSON-Baum brauchte je Eintrag ein Vielfaches seiner Zeichen. Die
// Schlüssel stehen in derselben Ordnung, in der ein JSON-Objekt sie schriebe. Geschrieben wird gleich
// in den Puffer, der gesendet wird, damit das Dokument nie doppelt im Speicher liegt.
template <class Puffer>
Puffer indexSchreiben(const std::string& kennung, const Verzeichnis& v) {
  std::size_t schaetzung = 128 + kennung.size() + v.name.size();
  for (const auto& [name, e] : v.eintraege) schaetzung += name.size() + 48;
  Puffer aus;
  aus.reserve(schaetzung);
  anhaengen(aus, "{\"eintraege\":{");
  bool erster = true;
  for (const auto& [name, e] : v.eintraege) {
    if (!erster) aus.push_back(',');
    erster = false;
    const std::uint64_t offset = e.bekannterDatenOffset();
    jsonText(aus, name);
    anhaengen(aus, ":{\"groesse\":" + std::to_string(e.groesse) + ",\"offset\":" +
                       std::to_string(offset ? offset : e.kopfOffset) + "}");
  }
  anhaengen(aus, "},\"groesse\":" + std::to_string(v.dateiGroesse) + ",\"kennung\":");
  jsonText(aus, kennung);
  anhaengen(aus, ",\"name\":");
  jsonText(aus, v.name);
  aus.push_back('}');
  return aus;
}

}  // namespace

std::string indexDokument(const std::string& kennung, const Verzeichnis& v) {
  return indexSchreiben<std::string>(kennung, v);
}

std::shared_ptr<const SpeicherQuelle> IndexVorrat::dokument(const std::string& kennung, const Verzeichnis& v) const {
  std::lock_guard lock(sperre_);
  // Der Stand wird vor dem Bau gelesen: ein Offset, der währenddessen bekannt wird, baut das
  // nächste Mal neu.
  const std::uint64_t stand = v.bekannteOffsets();
  if (!dokument_ || stand != stand_) {
    dokument_ = std::make_shared<const SpeicherQuelle>(indexSchreiben<Bytes>(kennung, v));
    stand_ = stand;
  }
  return dokument_;
}

}  // namespace vl
