// last_http.hpp – HTTP/1.1-Client des Lasttests: eine Verbindung mit keep-alive, die
// Range-Anfragen schickt und jede Antwort stückweise mit den erwarteten Bytes vergleicht.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "zufall.hpp"

namespace last {

// Sends Range requests to a server on the loopback address and compares each returned body, piece
// by piece, with bytes held in memory. client() draws a Plan, sends it through Verbindung, checks
// status and headers against the plan, then reads the body; abspielen() instead walks through the
// whole target with open ranges. Head and body share one receive buffer, so senden, kopfLesen and
// inhaltLesen must run in this order and the body must be read to its end before the next request
// on the same connection. Results go into atomic counters that several clients can share.
class Verbindung {
 public:
  Verbindung() : puffer_(256 * 1024) {}
  ~Verbindung() { schliessen(); }
  Verbindung(const Verbindung&) = delete;
  Verbindung& operator=(const Verbindung&) = delete;

  bool offen() const { return fd_ >= 0; }

  // Drops the old connection and its buffered bytes first, so a new response never starts with
  // remains of an earlier one. After a failure fd_ is -1 again and offen() returns false.
  bool verbinden(std::uint16_t port) {
    schliessen();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    // Without Nagle's algorithm a small request goes out at once instead of waiting for
    // outstanding acknowledgements, which would distort the load.
    const int ja = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &ja, sizeof ja);
    timeval frist{30, 0};  // eine hängende Antwort zählt als Fehler, statt den Lauf aufzuhalten
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &frist, sizeof frist);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &frist, sizeof frist);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      schliessen();
      return false;
    }
    return true;
  }

  // May be called repeatedly: fd_ becomes -1, so the destructor cannot close a descriptor number
  // that has since been reused.
  void schliessen() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    anfang_ = ende_ = 0;
  }

  bool senden(std::string_view s) {
    while (!s.empty()) {
      // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
      // closed by the peer into an error return instead of a SIGPIPE that ends the process.
      const ssize_t n = ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      s.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Kopf bis zur Leerzeile (ohne sie); was danach schon gelesen ist, bleibt im Puffer.
  bool kopfLesen(std::string& kopf) {
    while (true) {
      // The view is rebuilt on each pass because nachlesen may move the buffer contents. Searching
      // again from anfang_ also finds a blank line split across two reads.
      const std::string_view da(puffer_.data() + anfang_, ende_ - anfang_);
      const auto leer = da.find("\r\n\r\n");
      if (leer != std::string_view::npos) {
        kopf.assign(da.substr(0, leer));
        anfang_ += leer + 4;
        return true;
      }
      // Limits a head that never ends. The limit is below the buffer size, so nachlesen always
      // finds room here.
      if (da.size() > 64 * 1024) return false;
      if (!nachlesen()) return false;
    }
  }

  // Liest genau n Bytes Inhalt und gibt sie stückweise an f(zeiger, laenge, position).
  template <class F>
  bool inhaltLesen(std::uint64_t n, F f) {
    std::uint64_t pos = 0;
    // With n = 0 neither the socket is read nor f called, and the result is true.
    while (pos < n) {
      if (anfang_ == ende_ && !nachlesen()) return false;
      // Never takes more than the body still lacks: with 300 bytes buffered and 100 missing, f
      // gets 100 and 200 stay for the next head.
      const std::size_t stueck = static_cast<std::size_t>(std::min<std::uint64_t>(ende_ - anfang_, n - pos));
      f(reinterpret_cast<const std::uint8_t*>(puffer_.data() + anfang_), stueck, pos);
      anfang_ += stueck;
      pos += stueck;
    }
    return true;
  }

 private:
  bool nachlesen() {
    // An empty buffer starts again at the front, which saves the move below.
    if (anfang_ == ende_) anfang_ = ende_ = 0;
    // Moves the unread rest only when the end is reached: with anfang_ = 200000 and ende_ =
    // 262144, 62144 bytes go to the front and 200000 become free.
    if (ende_ == puffer_.size()) {
      std::memmove(puffer_.data(), puffer_.data() + anfang_, ende_ - anfang_);
      ende_ -= anfang_;
      anfang_ = 0;
    }
    const ssize_t n = ::recv(fd_, puffer_.data() + ende_, puffer_.size() - ende_, 0);
    // 0 means the peer has closed, a negative value an error or the expired receive timeout;
    // callers treat both as a broken connection.
    if (n <= 0) return false;
    ende_ += static_cast<std::size_t>(n);
    return true;
  }

  int fd_ = -1;
  std::vector<char> puffer_;
  std::size_t anfang_ = 0, ende_ = 0;
};

// Wohin die Clients fragen und welche Bytes dort liegen müssen.
struct Ziel {
  std::uint16_t port;
  std::string pfad;
  // Not owned: the memory must hold groesse bytes and outlive the clients that compare against it.
  const std::uint8_t* bytes;  // die Bytes der Datei bzw. des Eintrags
  std::uint64_t groesse;
};

struct Zaehler {
  std::atomic<std::uint64_t> antworten{0}, bytes{0}, teilweise{0}, unerfuellbar{0};
  std::atomic<std::uint64_t> fehler{0};            // Verbindung abgebrochen, Zeitüberschreitung
  std::atomic<std::uint64_t> falscheAntworten{0};  // Status oder Köpfe nicht wie erwartet
  std::atomic<std::uint64_t> falscheBytes{0};
};

// Eine Anfrage und was jeder Server darauf antworten muss. Nur Formen, in denen der
// Lesedienst und nginx übereinstimmen: Bereiche bis 32 MiB, offene Bereiche bis 4 MiB
// vor dem Ende, und ungültige Formen, die beide mit 416 beantworten.
struct Plan {
  std::string range;
  bool erfuellbar;
  // Both ends are inclusive and only meaningful when erfuellbar is true.
  std::uint64_t erstes, letztes;
};

// s must be at least 32 MiB, the longest range drawn here. The subtractions are unsigned, so a
// smaller s could wrap around to huge offsets.
inline Plan planen(Zufall& r, std::uint64_t s) {
  constexpr std::uint64_t MiB = 1048576;
  const auto u = r.bis(100);
  auto z = [](std::uint64_t v) { return std::to_string(v); };
  if (u < 55) {
    // The start is drawn so that the range ends inside the file: with s = 1000 and l = 100, a is
    // at most 900 and the last byte at most 999.
    const std::uint64_t l = r.laenge(MiB), a = r.bis(s - l + 1);
    return {"bytes=" + z(a) + "-" + z(a + l - 1), true, a, a + l - 1};
  }
  if (u < 60) {
    const std::uint64_t l = 4 * MiB + r.bis(28 * MiB + 1), a = r.bis(s - l + 1);
    return {"bytes=" + z(a) + "-" + z(a + l - 1), true, a, a + l - 1};
  }
  if (u < 70) {
    const std::uint64_t n = r.laenge(MiB);
    // A suffix range counts from the end: with s = 1000 and n = 100 the answer must cover 900 to
    // 999.
    return {"bytes=-" + z(n), true, s - n, s - 1};
  }
  if (u < 78) {
    const std::uint64_t a = s - 1 - r.bis(4 * MiB);
    return {"bytes=" + z(a) + "-", true, a, s - 1};
  }
  if (u < 85) {
    // The requested end lies at or beyond s, so the server must cut the range to s - 1.
    const std::uint64_t a = s - 1 - r.bis(MiB), b = s + r.bis(1000000);
    return {"bytes=" + z(a) + "-" + z(b), true, a, s - 1};
  }
  switch (r.bis(8)) {
    case 0: return {"bytes=" + z(s + r.bis(s)) + "-", false, 0, 0};
    case 1: { const std::uint64_t a = s + r.bis(1000); return {"bytes=" + z(a) + "-" + z(a + r.bis(1000)), false, 0, 0}; }
    // The last position is smaller than the first; a starts at 1 so that a smaller number exists.
    case 2: { const std::uint64_t a = 1 + r.bis(s - 1); return {"bytes=" + z(a) + "-" + z(r.bis(a)), false, 0, 0}; }
    case 3: return {"bytes=-0", false, 0, 0};
    case 4: return {"bytes=abc", false, 0, 0};
    case 5: return {"bytes=" + z(r.bis(s)), false, 0, 0};
    case 6: return {"bytes=-", false, 0, 0};
    // The number exceeds 64 bits, so a parser must notice the overflow instead of wrapping to a
    // valid offset.
    default: return {"bytes=99999999999999999999-", false, 0, 0};
  }
}

inline std::string klein(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

// Wert eines Kopfes (Name ohne Rücksicht auf Groß-/Kleinschreibung), leer wenn er fehlt.
inline std::string kopfWert(const std::string& kopf, const std::string& name) {
  // Starts at the first line break and so skips the status line. Only the received name is
  // lowered, so callers must pass name in lower case.
  std::size_t pos = kopf.find("\r\n");
  while (pos != std::string::npos) {
    const std::size_t anfang = pos + 2, ende = kopf.find("\r\n", anfang);
    const std::string zeile = kopf.substr(anfang, ende == std::string::npos ? std::string::npos : ende - anfang);
    const auto doppel = zeile.find(':');
    if (doppel != std::string::npos && klein(zeile.substr(0, doppel)) == name) {
      std::size_t w = doppel + 1;
      while (w < zeile.size() && zeile[w] == ' ') ++w;
      return zeile.substr(w);
    }
    pos = ende;
  }
  return "";
}

inline void melden(const char* was, const Plan& p, const std::string& kopf) {
  static std::atomic<int> gemeldet{0};
  // The counter is shared by all threads and both kinds of message; the increment returns the old
  // value, so exactly five reports are printed.
  if (gemeldet++ < 5)
    std::fprintf(stderr, "%s bei Range %s:\n%s\n", was, p.range.c_str(), kopf.substr(0, 400).c_str());
}

// Ein Client bis zum Ende der Zeit (oder `hoechstens` Anfragen, 0 = unbegrenzt). Die
// Folge der Anfragen hängt nur von `nummer` ab, jeder Server bekommt also dieselbe.
template <class Zeitpunkt>
void client(const Ziel& ziel, unsigned nummer, Zeitpunkt ende, Zaehler& z, std::uint64_t hoechstens) {
  Zufall r{0x5EED0000ULL + nummer * 0x9E3779B97F4A7C15ULL};
  Verbindung v;
  std::string kopf;
  const std::string anfang = "GET " + ziel.pfad + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(ziel.port) +
                             "\r\nUser-Agent: vl-last\r\nRange: ";
  for (std::uint64_t n = 0; (hoechstens == 0 || n < hoechstens) && decltype(ende)::clock::now() < ende; ++n) {
    // Drawn before connecting, so a failed attempt also uses up one plan and the sequence does not
    // depend on the server.
    const Plan p = planen(r, ziel.groesse);
    if (!v.offen() && !v.verbinden(ziel.port)) {
      ++z.fehler;
      continue;
    }
    if (!v.senden(anfang + p.range + "\r\n\r\n") || !v.kopfLesen(kopf)) {
      ++z.fehler;
      // A half-read response must not stay in the buffer, or its rest would be taken for the next
      // head.
      v.schliessen();
      continue;
    }
    // In "HTTP/1.1 206 ..." the status starts at index 9; the length test keeps the access inside
    // the string.
    const int status = kopf.size() > 12 ? std::atoi(kopf.c_str() + 9) : 0;
    const std::string laengeText = kopfWert(kopf, "content-length");
    const std::uint64_t laenge = std::strtoull(laengeText.c_str(), nullptr, 10);
    const std::string bereich = kopfWert(kopf, "content-range");
    bool richtig;
    if (p.erfuellbar) {
      richtig = status == 206 && laenge == p.letztes - p.erstes + 1 &&
                bereich == "bytes " + std::to_string(p.erstes) + "-" + std::to_string(p.letztes) + "/" +
                               std::to_string(ziel.groesse);
    } else {
      richtig = status == 416 && bereich == "bytes */" + std::to_string(ziel.groesse);
    }
    if (!richtig) {
      ++z.falscheAntworten;
      melden("Unerwartete Antwort", p, kopf);
    }
    if (laengeText.empty()) {
      v.schliessen();  // ohne Länge endet der Inhalt erst mit der Verbindung
      continue;
    }
    std::uint64_t falsch = 0;
    // Only a confirmed range guarantees that ziel.bytes covers laenge bytes. Other bodies are
    // still read, to keep the connection usable.
    const bool vergleichen = richtig && status == 206;
    const bool gelesen = v.inhaltLesen(laenge, [&](const std::uint8_t* d, std::size_t l, std::uint64_t pos) {
      if (!vergleichen) return;
      const std::uint8_t* soll = ziel.bytes + p.erstes + pos;
      // The fast comparison handles the normal case; single bytes are counted only in a piece that
      // differs.
      if (std::memcmp(d, soll, l) != 0)
        for (std::size_t i = 0; i < l; ++i) falsch += d[i] != soll[i];
    });
    if (!gelesen) {
      ++z.fehler;
      v.schliessen();
      continue;
    }
    if (falsch > 0) {
      z.falscheBytes += falsch;
      melden("Falsche Bytes", p, kopf);
    }
    ++z.antworten;
    if (status == 206) {
      ++z.teilweise;
      z.bytes += laenge;
    } else if (status == 416) {
      ++z.unerfuellbar;
    }
    if (klein(kopfWert(kopf, "connection")) == "close") v.schliessen();
  }
}

// Ein Medienspieler: liest den ganzen Eintrag von vorn nach hinten mit offenen Bereichen
// („bytes=N-“), jede Antwort so lang, wie der Server sie gibt, und vergleicht jedes Byte.
struct Abspielen {
  std::uint64_t antworten = 0, bytes = 0;
  double sekunden = 0;
  bool richtig = false;
};

inline Abspielen abspielen(const Ziel& ziel) {
  Abspielen a;
  Verbindung v;
  std::string kopf;
  const auto anfang = std::chrono::steady_clock::now();
  std::uint64_t pos = 0;
  bool ok = v.verbinden(ziel.port);
  while (ok && pos < ziel.groesse) {
    ok = v.senden("GET " + ziel.pfad + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(ziel.port) +
                  "\r\nRange: bytes=" + std::to_string(pos) + "-\r\n\r\n") &&
         v.kopfLesen(kopf);
    const std::uint64_t laenge = ok ? std::strtoull(kopfWert(kopf, "content-length").c_str(), nullptr, 10) : 0;
    // A length of 0 must count as a failure, since pos would not advance and the loop would not
    // end.
    ok = ok && kopf.size() > 12 && std::atoi(kopf.c_str() + 9) == 206 && laenge > 0 &&
         kopfWert(kopf, "content-range").starts_with("bytes " + std::to_string(pos) + "-");
    bool gleich = true;
    ok = ok && v.inhaltLesen(laenge, [&](const std::uint8_t* d, std::size_t l, std::uint64_t p) {
      // The bounds test comes before memcmp, so a response that is too long cannot lead to a read
      // past ziel.bytes.
      gleich = gleich && pos + p + l <= ziel.groesse && std::memcmp(d, ziel.bytes + pos + p, l) == 0;
    }) && gleich;
    if (!ok) melden("Abspielen gescheitert", Plan{"bytes=" + std::to_string(pos) + "-", true, pos, 0}, kopf);
    pos += laenge;
    a.bytes += laenge;
    ++a.antworten;
  }
  a.sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - anfang).count();
  a.richtig = ok && pos == ziel.groesse;
  return a;
}

}  // namespace last
