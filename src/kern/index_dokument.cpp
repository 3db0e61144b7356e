// index_dokument.cpp – baut das Indexdokument als Text, ohne Baum im Speicher, und hält es vor.
#include "index_dokument.hpp"

#include <nlohmann/json.hpp>

namespace vl {

namespace {

// Ein JSON-Text mit denselben Maskierungen wie jedes andere Dokument des Lesedienstes.
void jsonText(std::string& aus, const std::string& text) {
  aus += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string indexDokument(const std::string& kennung, const Verzeichnis& v) {
  // Unmittelbar als Text: ein JSON-Baum brauchte je Eintrag ein Vielfaches seiner Zeichen. Die
  // Schlüssel stehen in derselben Ordnung, in der ein JSON-Objekt sie schriebe.
  std::size_t schaetzung = 128 + kennung.size() + v.name.size();
  for (const auto& [name, e] : v.eintraege) schaetzung += name.size() + 48;
  std::string aus;
  aus.reserve(schaetzung);
  aus += "{\"eintraege\":{";
  bool erster = true;
  for (const auto& [name, e] : v.eintraege) {
    if (!erster) aus += ',';
    erster = false;
    const std::uint64_t offset = e.bekannterDatenOffset();
    jsonText(aus, name);
    aus += ":{\"groesse\":" + std::to_string(e.groesse) + ",\"offset\":" +
           std::to_string(offset ? offset : e.kopfOffset) + "}";
  }
  aus += "},\"groesse\":" + std::to_string(v.dateiGroesse) + ",\"kennung\":";
  jsonText(aus, kennung);
  aus += ",\"name\":";
  jsonText(aus, v.name);
  aus += '}';
  return aus;
}

std::shared_ptr<const SpeicherQuelle> IndexVorrat::dokument(const std::string& kennung, const Verzeichnis& v) const {
  std::lock_guard lock(sperre_);
  // Der Stand wird vor dem Bau gelesen: ein Offset, der währenddessen bekannt wird, baut das
  // nächste Mal neu.
  const std::uint64_t stand = v.bekannteOffsets();
  if (!dokument_ || stand != stand_) {
    const std::string text = indexDokument(kennung, v);
    dokument_ = std::make_shared<const SpeicherQuelle>(Bytes(text.begin(), text.end()));
    stand_ = stand;
  }
  return dokument_;
}

}  // namespace vl
