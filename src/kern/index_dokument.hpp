// index_dokument.hpp – das Indexdokument eines Projekts: einmal gebaut und von allen Anfragen geteilt.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "speicher_quelle.hpp"
#include "verzeichnis.hpp"

namespace vl {

// Das Indexdokument: kennung, name, groesse und alle Einträge nach Namen geordnet.
std::string indexDokument(const std::string& kennung, const Verzeichnis& v);

// Das Indexdokument eines geöffneten Projekts. Ein Container kann eine Million Einträge haben: das
// Dokument je Anfrage neu zu bauen, kostete jede Anfrage so viel Zeit und Speicher wie das Öffnen.
// Gebaut wird beim ersten Aufruf; neu nur, wenn seither Datenoffsets bekannt wurden (entfernte
// Projekte lesen lokale Köpfe erst bei Bedarf, und der Index nennt jeden bekannten Datenoffset).
// Gleichzeitige Aufrufe warten auf denselben Bau.
class IndexVorrat {
 public:
  // Die Bytes des Dokuments als Quelle, die der Transport stückweise sendet, ohne sie zu kopieren.
  std::shared_ptr<const SpeicherQuelle> dokument(const std::string& kennung, const Verzeichnis& v) const;

 private:
  mutable std::mutex sperre_;
  mutable std::shared_ptr<const SpeicherQuelle> dokument_;
  mutable std::uint64_t stand_ = 0;  // bekannteOffsets() des Verzeichnisses beim Bau
};

}  // namespace vl
