// nginx.hpp – ein echtes nginx auf 127.0.0.1 für Tests und Messungen der entfernten Quelle.
//
// Konfiguration, Zugriffsprotokoll und ausgelieferte Dateien liegen in einem
// eigenen Ordner; ein Arbeitsprozess, damit das Protokoll in der Reihenfolge der
// Anfragen geschrieben wird. Optional mit TLS (Zertifikat und Schlüssel des Tests).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vltest {

// Eine Zeile des Zugriffsprotokolls (Format „vl“ unten).
struct NginxZeile {
  std::string verbindung;  // $connection: Nummer der TCP-Verbindung
  std::string methode, pfad, range;
  int status = 0;
  std::uint64_t gesendet = 0;  // $body_bytes_sent
};

class Nginx {
 public:
  struct Tls {
    std::filesystem::path zertifikat, schluessel;
  };

  // `ordner`: Arbeitsordner (muss existieren); ausgeliefert wird `ordner`/www.
  // `zusatz`: weitere Zeilen im server-Block (etwa Weiterleitungen).
  explicit Nginx(std::filesystem::path ordner, std::optional<Tls> tls = std::nullopt, std::string zusatz = "")
      : ordner_(std::move(ordner)), tls_(std::move(tls)), zusatz_(std::move(zusatz)) {
    namespace fs = std::filesystem;
    fs::create_directories(www() / "api" / "vl3d");
    fs::create_directories(ordner_ / "temp");
    // Arbeitsprozesse laufen bei root unter einem eigenen Benutzer und brauchen Lesezugriff
    // auf den Weg zu den Dateien; geöffnet werden nur Ordner unterhalb des temporären Ordners.
    const fs::path temp = fs::weakly_canonical(fs::temp_directory_path());
    for (fs::path p = fs::weakly_canonical(ordner_); p.has_relative_path() && p != temp; p = p.parent_path()) {
      if (fs::relative(p, temp).string().starts_with("..")) break;
      ::chmod(p.c_str(), 0755);
    }
    for (int versuch = 0; versuch < 5; ++versuch) {
      port_ = freierPort();
      konfigurieren();
      if (starten()) return;
    }
    throw std::runtime_error("nginx startet nicht: " + fehlerprotokoll());
  }

  ~Nginx() { anhalten(); }
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;

  std::uint16_t port() const { return port_; }
  std::filesystem::path www() const { return ordner_ / "www"; }
  // Solange diese Datei existiert, beantwortet nginx jede Anfrage unter /api/vl3d/ mit 403.
  std::filesystem::path sperrDatei() const { return ordner_ / "gesperrt"; }
  std::string adresse(const std::string& pfad) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + pfad;
  }

  // Das Protokoll bis hierher. Eine Markierungsanfrage stellt sicher, dass alle
  // früher beendeten Anfragen geschrieben sind (ein Arbeitsprozess, der der Reihe
  // nach protokolliert). Nur ohne TLS; mit TLS ist es der Stand des Augenblicks.
  std::vector<NginxZeile> protokoll() {
    const std::string marke = "/marke/" + std::to_string(++marken_);
    if (!tls_) markieren(marke);
    std::vector<NginxZeile> zeilen;
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
      zeilen = protokollLesen();
      bool gefunden = tls_.has_value();
      for (const auto& z : zeilen) gefunden = gefunden || z.pfad == marke;
      if (gefunden || std::chrono::steady_clock::now() > ende) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<NginxZeile> aus;
    for (auto& z : zeilen)
      if (!z.pfad.starts_with("/marke/")) aus.push_back(std::move(z));
    return aus;
  }
  // Vergisst das bisherige Protokoll (Zählung ab hier).
  void protokollLeeren() {
    protokoll();
    bekannt_ = protokollRoh().size();
  }

 private:
  static std::uint16_t freierPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
    ::close(s);
    return ntohs(a.sin_port);
  }

  void konfigurieren() const {
    const std::string o = ordner_.string();
    std::ofstream k(ordner_ / "nginx.conf", std::ios::trunc);
    k << "daemon off;\nmaster_process on;\nworker_processes 1;\npid " << o << "/nginx.pid;\n"
      << "error_log " << o << "/error.log warn;\n"
      << "events { worker_connections 256; }\n"
      << "http {\n"
      << "  log_format vl '$connection \"$request_method\" \"$uri\" \"$http_range\" $status $body_bytes_sent';\n"
      << "  access_log " << o << "/access.log vl;\n"
      << "  client_body_temp_path " << o << "/temp/body;\n"
      << "  proxy_temp_path " << o << "/temp/proxy;\n"
      << "  fastcgi_temp_path " << o << "/temp/fastcgi;\n"
      << "  uwsgi_temp_path " << o << "/temp/uwsgi;\n"
      << "  scgi_temp_path " << o << "/temp/scgi;\n"
      << "  default_type application/octet-stream;\n"
      << "  keepalive_requests 100000;\n"
      << "  server {\n"
      << "    listen 127.0.0.1:" << port_ << (tls_ ? " ssl" : "") << ";\n";
    if (tls_)
      k << "    ssl_certificate " << tls_->zertifikat.string() << ";\n"
        << "    ssl_certificate_key " << tls_->schluessel.string() << ";\n";
    k << "    root " << o << "/www;\n"
      << "    location /api/vl3d/ { if (-f " << o << "/gesperrt) { return 403; } }\n"
      << "    location = /api/vl3d/abgelaufen.vl3d { return 403; }\n"
      << zusatz_ << "\n"
      << "    location /marke/ { return 204; }\n"
      << "  }\n}\n";
  }

  bool starten() {
    std::filesystem::remove(ordner_ / "error.log");
    const std::string prefix = ordner_.string() + "/", conf = (ordner_ / "nginx.conf").string(),
                      fehler = (ordner_ / "error.log").string();
    std::vector<std::string> argumente = {"/usr/sbin/nginx", "-p", prefix, "-c", conf, "-e", fehler};
    std::vector<char*> argv;
    for (auto& a : argumente) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("nginx fehlt (/usr/sbin/nginx; scripts/einrichten.sh)");
    const auto ende = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < ende) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;  // meist: Port inzwischen vergeben
      }
      if (erreichbar()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    anhalten();
    return false;
  }

  void anhalten() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  bool erreichbar() const {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port_);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
  }

  // Schlichte HTTP/1.0-Anfrage über einen eigenen Socket, damit die Markierung
  // keine Verbindung des geprüften Klienten benutzt.
  void markieren(const std::string& pfad) const {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port_);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      const std::string anfrage = "GET " + pfad + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
      (void)!::write(s, anfrage.data(), anfrage.size());
      char puffer[512];
      while (::read(s, puffer, sizeof puffer) > 0) {
      }
    }
    ::close(s);
  }

  std::vector<std::string> protokollRoh() const {
    std::ifstream ein(ordner_ / "access.log");
    std::vector<std::string> zeilen;
    for (std::string z; std::getline(ein, z);) zeilen.push_back(z);
    return zeilen;
  }

  std::vector<NginxZeile> protokollLesen() const {
    const auto roh = protokollRoh();
    std::vector<NginxZeile> aus;
    for (std::size_t i = bekannt_; i < roh.size(); ++i) {
      // 12 "GET" "/api/vl3d/p.vl3d" "bytes=0-0" 206 1
      std::istringstream z(roh[i]);
      NginxZeile n;
      const auto feld = [&z] {
        std::string f;
        z >> std::ws;
        if (z.peek() == '"') {
          z.get();
          std::getline(z, f, '"');
        } else {
          z >> f;
        }
        return f;
      };
      n.verbindung = feld();
      n.methode = feld();
      n.pfad = feld();
      n.range = feld();
      if (n.range == "-") n.range.clear();
      z >> n.status >> n.gesendet;
      aus.push_back(std::move(n));
    }
    return aus;
  }

  std::string fehlerprotokoll() const {
    std::ifstream ein(ordner_ / "error.log");
    std::stringstream s;
    s << ein.rdbuf();
    return s.str();
  }

  std::filesystem::path ordner_;
  std::optional<Tls> tls_;
  std::string zusatz_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  int marken_ = 0;
  std::size_t bekannt_ = 0;
};

}  // namespace vltest
