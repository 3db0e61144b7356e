// http_dienst_test.cpp – der HTTP-Dienst gegen Verbindungen, die ihren Kopf tröpfeln, und gegen eine
// Datei, die während des Sendens schrumpft. Echte Sockets auf 127.0.0.1, kein Client-Programm.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "http_dienst.hpp"
#include "prozess.hpp"
#include "speicher_zip.hpp"

namespace vl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr std::uint64_t MiB = 1048576;

// Ein Socket zu 127.0.0.1:port; Lesen und Schreiben warten höchstens `frist`, damit kein Test hängt.
class Socket {
 public:
  Socket(std::uint16_t port, std::chrono::milliseconds frist, int empfangsPuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (empfangsPuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &empfangsPuffer, sizeof empfangsPuffer);
    timeval tv{static_cast<time_t>(frist.count() / 1000), static_cast<suseconds_t>(frist.count() % 1000 * 1000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    verbunden_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Socket() { ::close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool verbunden() const { return verbunden_; }
  bool senden(std::string_view text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // >0: Bytes, 0: die Gegenseite hat geschlossen, <0: Fehler oder Frist abgelaufen (errno).
  ssize_t empfangen(char* ziel, std::size_t max) { return ::recv(fd_, ziel, max, 0); }

  // Liest bis zum Ende der Verbindung; `ende` sagt, wie es ausging.
  std::string allesEmpfangen(ssize_t& ende) {
    std::string aus;
    char puffer[65536];
    while ((ende = empfangen(puffer, sizeof puffer)) > 0) aus.append(puffer, static_cast<std::size_t>(ende));
    return aus;
  }

 private:
  int fd_ = -1;
  bool verbunden_ = false;
};

std::string anfrage(std::uint16_t port, const std::string& pfad, const std::string& weitere = "") {
  return "GET " + pfad + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + weitere +
         "Connection: close\r\n\r\n";
}

// CPU-Zeit dieses Prozesses (alle Fäden) aus /proc/self/stat.
std::chrono::milliseconds prozessCpuZeit() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream felder(text.substr(text.rfind(')') + 2));
  std::string feld;
  std::uint64_t utime = 0, stime = 0;
  // Nach dem Namen beginnt Feld 3; utime und stime sind die Felder 14 und 15.
  for (int i = 3; i <= 15 && felder >> feld; ++i) {
    if (i == 14) utime = std::stoull(feld);
    if (i == 15) stime = std::stoull(feld);
  }
  return std::chrono::milliseconds((utime + stime) * 1000 / static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK)));
}

HttpDienst::Behandler kurzeAntwort() {
  return [](const Anfrage&) { return Antwort{200, {{"Content-Type", "text/plain"}}, {'o', 'k'}, {}}; };
}

// Mehr Verbindungen, als der Dienst zugleich hält, senden ihren Kopf Byte um Byte; eine gewöhnliche
// Anfrage wird dennoch bedient, während sie weitertröpfeln.
TEST(HttpDienstKopf, TroepfelndeVerbindungenSperrenNiemandenAus) {
  auto dienst = HttpDienst::starten(0, kurzeAntwort(), HttpGrenzen{.kopfFrist = 60s});
  ASSERT_TRUE(dienst) << dienst.error();
  const std::uint16_t port = (*dienst)->port();

  std::vector<std::unique_ptr<Socket>> troepfler;
  for (int i = 0; i < 520; ++i) {
    troepfler.push_back(std::make_unique<Socket>(port, 2s));
    ASSERT_TRUE(troepfler.back()->verbunden()) << i;
    troepfler.back()->senden("GET / HTTP/1.1\r\nX-Langsam: ");
  }
  std::atomic<bool> ende = false;
  std::thread tropfen([&] {
    while (!ende) {
      for (auto& s : troepfler) s->senden("a");
      std::this_thread::sleep_for(300ms);
    }
  });
  std::this_thread::sleep_for(1s);

  for (int versuch = 0; versuch < 3; ++versuch) {
    SCOPED_TRACE(versuch);
    Socket s(port, 5s);
    ASSERT_TRUE(s.verbunden());
    ASSERT_TRUE(s.senden(anfrage(port, "/")));
    ssize_t wie = 0;
    const std::string antwort = s.allesEmpfangen(wie);
    EXPECT_EQ(wie, 0) << "Ende der Verbindung, keine abgelaufene Frist";
    EXPECT_TRUE(antwort.starts_with("HTTP/1.1 200")) << antwort;
    EXPECT_TRUE(antwort.ends_with("\r\n\r\nok")) << antwort;
  }
  ende = true;
  tropfen.join();
}

// Wer tröpfelt, bleibt aktiv, verlängert aber die Frist des ganzen Kopfes nicht: die Verbindung
// endet, bevor ihr Kopf fertig ist, und bekommt keine Antwort.
TEST(HttpDienstKopf, TroepfelnVerlaengertDieKopffristNicht) {
  auto dienst = HttpDienst::starten(0, kurzeAntwort(), HttpGrenzen{.kopfFrist = 1s});
  ASSERT_TRUE(dienst) << dienst.error();
  const std::uint16_t port = (*dienst)->port();

  // Ein Byte alle 100 ms: der ganze Kopf bräuchte gut 8 s, achtmal die Frist.
  const std::string kopf = anfrage(port, "/", "X-Langsam: " + std::string(40, 'a') + "\r\n");
  Socket s(port, 10s);
  ASSERT_TRUE(s.verbunden());
  std::size_t gesendet = 0;
  while (gesendet < kopf.size() && s.senden(kopf.substr(gesendet, 1))) {
    ++gesendet;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_LT(gesendet, kopf.size()) << "der Dienst hat den ganzen getröpfelten Kopf abgewartet";
  ssize_t wie = 0;
  const std::string antwort = s.allesEmpfangen(wie);
  EXPECT_EQ(antwort, "");
  EXPECT_LE(wie, 0);

  // Eine Verbindung, die nach einer Antwort offen bleibt, wartet wieder auf einen Kopf und hat
  // dafür wieder die Frist.
  Socket offen(port, 10s);
  ASSERT_TRUE(offen.senden("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n"));
  char puffer[4096];
  const ssize_t n = offen.empfangen(puffer, sizeof puffer);
  ASSERT_GT(n, 0);
  EXPECT_TRUE(std::string_view(puffer, static_cast<std::size_t>(n)).starts_with("HTTP/1.1 200"));
  EXPECT_EQ(offen.empfangen(puffer, sizeof puffer), 0) << "nach der Frist geschlossen";
}

// Eine lokale Datei, die schrumpft, während ein langsamer Client ihren Eintrag liest: die
// Verbindung endet gleich mit einem zu kurzen Inhalt, und kein Faden dreht danach leer.
TEST(HttpDienstDatei, SchrumpfendeDateiBeendetDieVerbindung) {
  test::TempOrdner tmp;
  const Bytes video = test::muster(32 * MiB, 7);
  const Bytes container = test::speicherZip({{"v.mp4", video}});
  const fs::path datei = tmp.pfad() / "p.vl3d";
  test::schreibe(datei, std::string_view(reinterpret_cast<const char*>(container.data()), container.size()));

  Projektplatz platz;
  const Lesedienst lesedienst(platz, {datei.string()});
  auto dienst = HttpDienst::starten(0, [&](const Anfrage& a) { return lesedienst.beschreiben(a); });
  ASSERT_TRUE(dienst) << dienst.error();
  const std::uint16_t port = (*dienst)->port();
  const auto index = lesedienst.beantworten({"GET", "/index", {}});
  const std::uint64_t datenAb =
      nlohmann::json::parse(std::string(index.inhalt.begin(), index.inhalt.end()))["eintraege"]["v.mp4"]["offset"];

  {
  // Der Client liest zunächst nur wenig; der Dienst sendet, bis die Puffer voll sind.
  Socket s(port, 10s, 65536);
  ASSERT_TRUE(s.senden(anfrage(port, "/e/v.mp4", "Range: bytes=0-" + std::to_string(32 * MiB - 1) + "\r\n")));
  char puffer[65536];
  ASSERT_GT(s.empfangen(puffer, sizeof puffer), 0);
  std::this_thread::sleep_for(300ms);
  fs::resize_file(datei, datenAb + MiB);

  ssize_t wie = 1;
  const std::string rest = s.allesEmpfangen(wie);
  EXPECT_GE(wie, 0) << "die Verbindung blieb stehen: " << std::strerror(errno);
  EXPECT_LT(rest.size(), 32 * MiB);
  }

  // Der Client ist fort; danach verbraucht der Prozess kaum noch Rechenzeit.
  std::this_thread::sleep_for(200ms);
  const auto vorher = prozessCpuZeit();
  std::this_thread::sleep_for(1s);
  EXPECT_LT(prozessCpuZeit() - vorher, 300ms) << "ein Faden dreht leer";
}

}  // namespace
}  // namespace vl
