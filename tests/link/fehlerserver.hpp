// fehlerserver.hpp – kleiner HTTP-Server auf 127.0.0.1 für Tests der entfernten Quelle.
//
// Er kann, was ein ordentlicher Server nicht tut: kurz antworten, 200 statt 206
// schicken, mitten im Inhalt abbrechen, nie antworten, nie aufhören zu senden. Jede Anfrage wird
// aufgezeichnet, damit Tests die genauen Range-Köpfe und ihre Zahl prüfen.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ergebnis.hpp"

namespace vltest {

// Kopf names are stored in lower case, so look-ups must be lower case too: kopf("Range") finds
// nothing. A missing header and one with an empty value both come back as "".
struct HttpAnfrage {
  std::string methode, pfad;
  std::map<std::string, std::string> koepfe;  // Namen in Kleinbuchstaben
  std::string kopf(const std::string& name) const {
    const auto it = koepfe.find(name);
    return it == koepfe.end() ? "" : it->second;
  }
  std::string range() const { return kopf("range"); }
};

struct HttpAntwort {
  enum class Ende {
    offenLassen,    // Keep-Alive: die nächste Anfrage auf derselben Verbindung
    schliessen,     // FIN nach dem Gesendeten
    zuruecksetzen,  // RST nach dem Gesendeten
    stehenBleiben,  // nichts mehr senden, Verbindung halten, bis der Server endet
  };
  bool stumm = false;     // gar nichts senden und die Verbindung halten
  bool auflegen = false;  // gar nichts senden und die Verbindung schließen
  int status = 200;
  std::vector<std::pair<std::string, std::string>> koepfe;
  vl::Bytes eigenerInhalt;
  // Must stay alive until the answer has been sent, because copying the answer copies only pointer
  // and length.
  std::span<const std::uint8_t> fremderInhalt;  // Bytes des Tests, ohne Kopie
  // Without a value the header states the full content length, even if sendenBis cuts the body: 3
  // bytes of content with sendenBis 0 still announce 3, so the client keeps waiting for them.
  std::uint64_t inhaltLaenge = UINT64_MAX;      // Content-Length; ohne Angabe die gesendeten Bytes
  std::uint64_t sendenBis = UINT64_MAX;         // so viele Bytes des Inhalts werden wirklich gesendet
  bool ohneLaenge = false;  // kein Content-Length: der Inhalt endet mit dem Schließen der Verbindung
  // Langsamer Inhalt: Stücke dieser Größe mit einer Pause davor (0: alles auf einmal).
  std::uint64_t stueck = 0;
  std::chrono::milliseconds stueckPause{0};
  // Endlose Antwort: der Inhalt wird immer wieder gesendet, bis der Klient auflegt oder der Server endet.
  bool endlos = false;
  Ende ende = Ende::offenLassen;

  // External bytes win whenever they are not empty. Otherwise the span points into this object, so
  // the answer must outlive it.
  std::span<const std::uint8_t> inhalt() const {
    return fremderInhalt.empty() ? std::span<const std::uint8_t>(eigenerInhalt) : fremderInhalt;
  }
};

inline HttpAntwort textAntwort(int status, std::string text) {
  HttpAntwort a;
  a.status = status;
  a.eigenerInhalt.assign(text.begin(), text.end());
  a.koepfe.emplace_back("Content-Type", "text/plain");
  return a;
}

// 206 für „bytes=a-b“, gekürzt auf `hoechstens` Bytes, wie ein Server, der kurz antwortet.
inline HttpAntwort teilstueck(std::span<const std::uint8_t> datei, const HttpAnfrage& anfrage,
                              std::uint64_t hoechstens = UINT64_MAX) {
  const std::string r = anfrage.range();
  const auto strich = r.find('-');
  if (!r.starts_with("bytes=") || strich == std::string::npos) return textAntwort(400, "kein Bereich");
  const std::uint64_t a = std::stoull(r.substr(6, strich - 6));
  // An open range such as "bytes=100-" runs to the last byte of the file.
  std::uint64_t b = strich + 1 < r.size() ? std::stoull(r.substr(strich + 1)) : datei.size() - 1;
  // An empty file also ends here, since every start is then >= 0, so the clamp below never works
  // with a size of 0.
  if (a >= datei.size()) {
    HttpAntwort u = textAntwort(416, "");
    u.koepfe.emplace_back("Content-Range", "bytes */" + std::to_string(datei.size()));
    return u;
  }
  // Both ends are inclusive. For 1000 bytes, "bytes=100-299" and hoechstens 50 this is min(299,
  // 999, 149) = 149, so 50 bytes are sent as "bytes 100-149/1000". Capping hoechstens at the file
  // size first keeps the default UINT64_MAX from wrapping the sum.
  b = std::min<std::uint64_t>({b, datei.size() - 1, a + std::min<std::uint64_t>(hoechstens, datei.size()) - 1});
  HttpAntwort t;
  t.status = 206;
  t.koepfe.emplace_back("Content-Range",
                        "bytes " + std::to_string(a) + "-" + std::to_string(b) + "/" + std::to_string(datei.size()));
  t.fremderInhalt = datei.subspan(a, b - a + 1);
  return t;
}

// One thread accepts connections and each connection gets its own thread, which reads a request,
// records it, asks the current Verhalten for an answer and sends it. All blocking waits also poll
// the read end of wecker_, so closing the write end ends them together.
class FehlerServer {
 public:
  using Verhalten = std::function<HttpAntwort(const HttpAnfrage&)>;

  explicit FehlerServer(Verhalten verhalten) : verhalten_(std::move(verhalten)) {
    lauscher_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (lauscher_ < 0) throw std::runtime_error("socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one, so several servers can run side by side; getsockname
    // then reads the chosen port.
    a.sin_port = 0;
    if (::bind(lauscher_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(lauscher_, 64) != 0)
      throw std::runtime_error("bind/listen");
    socklen_t l = sizeof a;
    ::getsockname(lauscher_, reinterpret_cast<sockaddr*>(&a), &l);
    port_ = ntohs(a.sin_port);
    if (::pipe2(wecker_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // Started last, because the thread uses the listening socket and the pipe at once.
    annehmer_ = std::thread([this] { annehmen(); });
  }

  ~FehlerServer() {
    ::close(wecker_[1]);  // weckt alle wartenden Fäden (POLLHUP)
    // The accepting thread is joined first, so nothing can be added to faeden_ afterwards.
    annehmer_.join();
    std::vector<std::thread> faeden;
    {
      // The threads are joined outside the lock, since a connection thread may still need sperre_
      // to record its request.
      std::lock_guard lock(sperre_);
      faeden.swap(faeden_);
    }
    for (auto& f : faeden) f.join();
    ::close(wecker_[0]);
    ::close(lauscher_);
  }
  FehlerServer(const FehlerServer&) = delete;
  FehlerServer& operator=(const FehlerServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string adresse(const std::string& pfad) const {
    return "http://127.0.0.1:" + std::to_string(port_) + pfad;
  }

  // Takes effect with the next request, even on connections already open, because bedienen fetches
  // the behaviour anew each time.
  void verhalten(Verhalten v) {
    std::lock_guard lock(sperre_);
    verhalten_ = std::move(v);
  }
  std::vector<HttpAnfrage> anfragen() const {
    std::lock_guard lock(sperre_);
    return anfragen_;
  }
  // Requests without a Range header appear as empty strings, so the count matches anfragen().
  std::vector<std::string> ranges() const {
    std::vector<std::string> r;
    for (const auto& a : anfragen()) r.push_back(a.range());
    return r;
  }
  // Clears only the recorded requests; the connection and rejection counters keep running.
  void vergessen() {
    std::lock_guard lock(sperre_);
    anfragen_.clear();
  }
  int verbindungen() const { return verbindungen_.load(); }
  // Sendungen, die der Klient nicht mehr annahm (er hatte die Verbindung geschlossen).
  int abgewiesen() const { return abgewiesen_.load(); }

 private:
  // Blocks until fd is readable or closed by the peer. The end of the server takes precedence: the
  // result is false even if fd has data as well.
  bool warten(int fd) const {
    pollfd p[2] = {{fd, POLLIN, 0}, {wecker_[0], POLLIN, 0}};
    while (::poll(p, 2, -1) < 0) {
    }
    return !(p[1].revents & (POLLIN | POLLHUP)) && (p[0].revents & (POLLIN | POLLHUP | POLLERR));
  }
  // Wartet, außer der Server endet vorher (dann false).
  bool schlafen(std::chrono::milliseconds dauer) const {
    pollfd p{wecker_[0], POLLIN, 0};
    // Nothing is ever written to the pipe, so 0 means the time ran out undisturbed. With a
    // duration of 0 this is a plain check whether the server is ending.
    return ::poll(&p, 1, static_cast<int>(dauer.count())) == 0;
  }
  void haltenBisEnde(int fd) const {
    pollfd p{wecker_[0], POLLIN, 0};
    while (::poll(&p, 1, -1) < 0) {
    }
    ::close(fd);
  }

  void annehmen() {
    while (warten(lauscher_)) {
      const int fd = ::accept4(lauscher_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // Counts TCP connections, not requests: several requests over one kept-alive connection
      // count once.
      ++verbindungen_;
      std::lock_guard lock(sperre_);
      faeden_.emplace_back([this, fd] { bedienen(fd); });
    }
  }

  bool senden(int fd, const void* daten, std::uint64_t n) {
    auto* p = static_cast<const char*>(daten);
    while (n > 0) {
      // send may take only part of the data, hence the loop. Without MSG_NOSIGNAL a client that
      // has hung up would kill the test process with SIGPIPE.
      const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
      if (k <= 0) {
        ++abgewiesen_;
        return false;
      }
      p += k;
      n -= static_cast<std::uint64_t>(k);
    }
    return true;
  }

  // Owns fd: every way out closes it, directly or through haltenBisEnde.
  void bedienen(int fd) {
    std::string puffer;
    while (true) {
      std::size_t ende;
      // Searches before reading, because the buffer may already hold the next request from the
      // previous recv.
      while ((ende = puffer.find("\r\n\r\n")) == std::string::npos) {
        char stueck[4096];
        if (!warten(fd)) return (void)::close(fd);
        const ssize_t n = ::recv(fd, stueck, sizeof stueck, 0);
        if (n <= 0) return (void)::close(fd);
        puffer.append(stueck, static_cast<std::size_t>(n));
      }
      HttpAnfrage anfrage = zerlegen(puffer.substr(0, ende));
      puffer.erase(0, ende + 4);
      Verhalten v;
      {
        // The behaviour is copied under the lock but called without it, so it may itself use
        // anfragen() or verhalten(). The current request is already recorded by then.
        std::lock_guard lock(sperre_);
        anfragen_.push_back(anfrage);
        v = verhalten_;
      }
      const HttpAntwort a = v(anfrage);
      if (a.stumm) return haltenBisEnde(fd);
      if (a.auflegen) return (void)::close(fd);
      const auto inhalt = a.inhalt();
      const std::uint64_t gesendet = std::min<std::uint64_t>(a.sendenBis, inhalt.size());
      std::string kopf = "HTTP/1.1 " + std::to_string(a.status) + " X\r\n";
      for (const auto& [n, w] : a.koepfe) kopf += n + ": " + w + "\r\n";
      if (!a.ohneLaenge)
        kopf += "Content-Length: " + std::to_string(a.inhaltLaenge != UINT64_MAX ? a.inhaltLaenge : inhalt.size()) + "\r\n";
      kopf += "\r\n";
      if (!senden(fd, kopf.data(), kopf.size())) return (void)::close(fd);
      do {
        for (std::uint64_t ab = 0; ab < gesendet;) {
          // With 10 bytes and stueck 4 the pieces are 4, 4 and 2, each after a pause.
          const std::uint64_t n = a.stueck ? std::min(a.stueck, gesendet - ab) : gesendet - ab;
          if (a.stueck && !schlafen(a.stueckPause)) return (void)::close(fd);
          if (!senden(fd, inhalt.data() + ab, n)) return (void)::close(fd);
          ab += n;
        }
      } while (a.endlos && gesendet > 0 && schlafen(std::chrono::milliseconds(0)));
      // Closing marks the end of the content here, so `ende` has no effect.
      if (a.ohneLaenge) return (void)::close(fd);
      switch (a.ende) {
        case HttpAntwort::Ende::offenLassen:
          // Leaves only the switch; the outer loop then waits for the next request on this
          // connection.
          break;
        case HttpAntwort::Ende::schliessen:
          ::shutdown(fd, SHUT_WR);
          return haltenBisEnde(fd);
        // A linger time of 0 makes close send RST instead of the usual FIN.
        case HttpAntwort::Ende::zuruecksetzen: {
          linger l{1, 0};
          ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
          ::close(fd);
          return;
        }
        case HttpAntwort::Ende::stehenBleiben:
          return haltenBisEnde(fd);
      }
    }
  }

  static HttpAnfrage zerlegen(const std::string& text) {
    HttpAnfrage a;
    std::size_t pos = text.find("\r\n");
    const std::string zeile = text.substr(0, pos);
    // For "GET /x HTTP/1.1" the spaces are at 3 and 6, which gives the path "/x" of length 2.
    const auto l1 = zeile.find(' '), l2 = zeile.rfind(' ');
    a.methode = zeile.substr(0, l1);
    a.pfad = zeile.substr(l1 + 1, l2 - l1 - 1);
    // pos stands on the line break before the next header. The last header has none after it, so
    // naechste becomes npos and the loop ends.
    while (pos != std::string::npos && pos + 2 < text.size()) {
      const std::size_t naechste = text.find("\r\n", pos + 2);
      const std::string k = text.substr(pos + 2, naechste == std::string::npos ? std::string::npos : naechste - pos - 2);
      const auto dp = k.find(':');
      if (dp != std::string::npos) {
        std::string name = k.substr(0, dp);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string wert = k.substr(dp + 1);
        while (!wert.empty() && wert.front() == ' ') wert.erase(0, 1);
        // emplace keeps the first value if a header name is repeated.
        a.koepfe.emplace(name, wert);
      }
      pos = naechste;
    }
    return a;
  }

  Verhalten verhalten_;
  int lauscher_ = -1;
  int wecker_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::thread annehmer_;
  // Guards verhalten_, anfragen_ and faeden_; the two counters are atomic and need no lock.
  mutable std::mutex sperre_;
  std::vector<std::thread> faeden_;
  std::vector<HttpAnfrage> anfragen_;
  std::atomic<int> verbindungen_{0};
  std::atomic<int> abgewiesen_{0};
};

}  // namespace vltest
