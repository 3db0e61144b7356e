// kopf_waechter.hpp – schließt Verbindungen, deren Anfragekopf zu lange ausbleibt.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace vl {

// Der Zeitgeber von libmicrohttpd misst nur die Ruhe seit dem letzten Byte; wer seinen Kopf Byte um
// Byte tröpfelt, hält eine Verbindung so beliebig lange. Der Wächter misst die ganze Wartezeit und
// schließt die Verbindung danach mit shutdown(); ihr Faden sieht das Ende und räumt auf. Warten zu
// viele zugleich, verdrängt jede neue die am längsten wartende.
class KopfWaechter {
 public:
  using Uhr = std::chrono::steady_clock;

  KopfWaechter(std::chrono::milliseconds frist, std::size_t hoechstens);
  ~KopfWaechter();
  KopfWaechter(const KopfWaechter&) = delete;
  KopfWaechter& operator=(const KopfWaechter&) = delete;

  // Eine Verbindung ist angenommen und wartet auf ihren ersten Kopf.
  void begonnen(const void* verbindung, int socket);
  // Der Kopf ist vollständig; bis zum Ende der Antwort zählt die Frist nicht.
  void kopfDa(const void* verbindung);
  // Die Antwort ist fertig; die Verbindung wartet auf den nächsten Kopf.
  void antwortFertig(const void* verbindung);
  // Der Socket wird gleich geschlossen: danach darf der Wächter ihn nicht mehr berühren.
  void geschlossen(const void* verbindung);

 private:
  struct Verbindung {
    int socket;
    unsigned long kennung;  // Inode des Sockets beim Beginn
    std::optional<Uhr::time_point> wartetSeit;  // leer: Kopf da oder schon geschlossen
  };
  void schliessen(Verbindung& v);
  void wachen();

  const std::chrono::milliseconds frist_;
  const std::size_t hoechstens_;
  std::mutex sperre_;
  std::condition_variable wecker_;
  bool ende_ = false;
  std::unordered_map<const void*, Verbindung> verbindungen_;
  std::thread faden_;
};

}  // namespace vl
