// last_bench.cpp – Last auf dem Lesedienst: vl-serve mit einem Eintrag von 1 GiB gegen nginx
// mit denselben Bytes als Datei. Viele Clients schicken eine feste Zeit lang dieselbe Folge
// zufälliger gültiger und ungültiger Range-Anfragen; jede Antwort wird mit der Datei
// verglichen. Gibt Anfragen/s, MB/s, Fehler und den Speicherhöchststand (VmHWM) aus.
//
// Aufruf: last_bench [-s SEKUNDEN] [-c CLIENTS] [-m MIB] [ORDNER]
// Ohne ORDNER liegen die Dateien in einem temporären Ordner und werden danach gelöscht.
// Rückgabe 1 bei falschen Bytes oder falschen Antworten; Zeiten werden nicht geprüft.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "datei_quelle.hpp"
#include "ergebnis.hpp"
#include "arbeitsordner.hpp"
#include "ergebniszeile.hpp"
#include "last_http.hpp"
#include "zip_schreiber.hpp"

namespace fs = std::filesystem;
using Uhr = std::chrono::steady_clock;

namespace {

// 64 bits wide, so that sizes computed with it, such as 1024 * kMiB, are not cut off.
constexpr std::uint64_t kMiB = 1048576;
// Name of the large entry in the container. The request paths in main contain it in encoded form,
// as video%2FL1.mp4, so both have to be changed together.
const std::string kEintrag = "video/L1.mp4";

// Festes Muster: jedes 8-Byte-Wort aus seiner Nummer (splitmix64), also überall anders.
std::uint64_t musterWort(std::uint64_t w) {
  // Unsigned arithmetic wraps modulo 2^64, which is intended. The addition, the shifts with xor
  // and the multiplications by odd numbers can each be inverted, so different word numbers give
  // different words. An answer taken from the wrong offset therefore does not match the expected
  // bytes.
  std::uint64_t z = w + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Schreibt die rohe Datei (für nginx) und den Container mit ihr als gespeichertem Eintrag.
bool dateienSchreiben(const fs::path& roh, const fs::path& container, std::uint64_t groesse) {
  // A multiple of 8, so pos / 8 is exactly the number of the first word in a block.
  constexpr std::size_t kStueck = 8 * kMiB;
  std::vector<std::uint64_t> woerter(kStueck / 8);
  // Computed while the raw file is written, because the ZIP entry below is handed its checksum
  // together with its size.
  std::uint32_t crc = 0;
  {
    std::FILE* f = std::fopen(roh.c_str(), "wb");
    if (!f) return false;
    for (std::uint64_t pos = 0; pos < groesse; pos += kStueck) {
      // The last block may be shorter: 100 MiB are twelve full blocks and one of 4 MiB.
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kStueck, groesse - pos));
      // Rounds up, so that a partly used last word would be filled as well.
      for (std::size_t i = 0; i < (n + 7) / 8; ++i) woerter[i] = musterWort(pos / 8 + i);
      const auto* b = reinterpret_cast<const std::uint8_t*>(woerter.data());
      // Each call continues from the checksum of the previous blocks, so the blocks have to be
      // passed in file order.
      crc = vl::crc32Weiter(crc, b, n);
      if (std::fwrite(b, 1, n, f) != n) return std::fclose(f), false;
    }
    // fclose writes out what is still buffered, so a full disk may show up only here. The file
    // must be closed at this point because it is read again for the container.
    if (std::fclose(f) != 0) return false;
  }
  std::FILE* aus = std::fopen(container.c_str(), "wb");
  if (!aus) return false;
  // The writer passes its output to this function piece by piece; a short write becomes an error
  // that the writer returns through eintrag or abschliessen.
  vl::ZipSchreiber zip([&](const std::uint8_t* d, std::size_t n) -> vl::Ergebnis<void> {
    if (std::fwrite(d, 1, n, aus) != n) return vl::fehler("Schreibfehler");
    return {};
  }, {});
  // A minimal project next to the large entry, so that the container can be opened as a project.
  const std::string projekt = R"({"name":"Last","leitungen":[{"id":"L1","achse":[[0,0,0],[1,0,0]]}]})";
  const auto* pj = reinterpret_cast<const std::uint8_t*>(projekt.data());
  bool ok = zip.eintrag({"project.json", projekt.size(), vl::crc32Weiter(0, pj, projekt.size()),
                         [&](const vl::Senke& s) { return s(pj, projekt.size()); }}).has_value();
  // The content is read back from the raw file in blocks of 8 MiB, so even a container of several
  // GiB is never held in memory. Through ok && this step is skipped once an earlier one has
  // failed.
  ok = ok && zip.eintrag({kEintrag, groesse, crc, [&](const vl::Senke& s) -> vl::Ergebnis<void> {
                            std::FILE* ein = std::fopen(roh.c_str(), "rb");
                            if (!ein) return vl::fehler("Lesefehler");
                            std::vector<std::uint8_t> puffer(kStueck);
                            std::size_t n;
                            // Starts out as success. The loop below ends at the end of the file or
                            // as soon as the sink reports an error, and that error is returned.
                            vl::Ergebnis<void> r;
                            while (r && (n = std::fread(puffer.data(), 1, puffer.size(), ein)) > 0) r = s(puffer.data(), n);
                            std::fclose(ein);
                            return r;
                          }}).has_value();
  ok = ok && zip.abschliessen().has_value();
  // fclose stands first so that the file is closed even if ok is already false.
  return std::fclose(aus) == 0 && ok;
}

// Nur lesend eingeblendet, damit der Vergleich keine Kopie der Datei braucht.
struct Eingeblendet {
  // Remains null if opening or mapping fails; main checks this before using the bytes.
  const std::uint8_t* daten = nullptr;
  std::size_t groesse = 0;
  explicit Eingeblendet(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    groesse = fs::file_size(p);
    // The mapping stays valid after the descriptor is closed. Pages are loaded on access, so the
    // comparison needs no buffer of the file's size.
    void* m = ::mmap(nullptr, groesse, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (m != MAP_FAILED) daten = static_cast<const std::uint8_t*>(m);
  }
  // The targets in main hold pointers into this mapping, so it has to outlive every request made
  // with them.
  ~Eingeblendet() {
    if (daten) ::munmap(const_cast<std::uint8_t*>(daten), groesse);
  }
};

// A plain handle without a destructor: copies refer to the same process, and beenden must be
// called to stop it and close the pipe.
struct Prozess {
  pid_t pid = -1;
  int ausgabe = -1;  // Ende der Pipe für stdout, falls verlangt
};

// Starts argv[0] as a child process. execv does not search PATH, so a path to the program is
// needed. If it cannot be executed, the child leaves with 127 through _exit, without flushing the
// parent's copied output buffers. The child builds a vector before execv, so this is called while
// no client threads are running; messen joins its threads before it returns.
Prozess starten(const std::vector<std::string>& argv, bool ausgabeLesen) {
  int rohr[2] = {-1, -1};
  // With O_CLOEXEC, services started later do not inherit the pipes of earlier ones. The copy made
  // by dup2 does not carry the flag, so the child's stdout survives execv.
  if (ausgabeLesen && ::pipe2(rohr, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (ausgabeLesen) ::dup2(rohr[1], 1);
    std::vector<char*> a;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    ::execv(a[0], a.data());
    ::_exit(127);
  }
  Prozess p{pid, -1};
  // The parent has to give up its write end, otherwise reading would never see the end of the
  // stream when the child dies without printing a line.
  if (ausgabeLesen) {
    ::close(rohr[1]);
    p.ausgabe = rohr[0];
  }
  return p;
}

// Stops a process and collects its exit status. Without a process (pid -1) nothing happens, so
// main may call this for services that were never started, and a second call has no effect.
void beenden(Prozess& p) {
  if (p.pid <= 0) return;
  ::kill(p.pid, SIGTERM);
  int status = 0;
  // Waits up to about 5 s, 100 times 50 ms, for a voluntary end. waitpid with WNOHANG returns 0 as
  // long as the child is running.
  for (int i = 0; i < 100 && ::waitpid(p.pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // If the loop has already collected the child, waitpid returns -1 here and not 0, so SIGKILL is
  // sent only to a process that ignored the request.
  if (::waitpid(p.pid, &status, WNOHANG) == 0) {
    ::kill(p.pid, SIGKILL);
    ::waitpid(p.pid, &status, 0);
  }
  if (p.ausgabe >= 0) ::close(p.ausgabe);
  p.pid = -1;
}

// Tells whether a child is still running. If it has ended, this call also collects its exit
// status.
bool lebt(pid_t pid) { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }

// Höchster Arbeitsspeicher seit dem Start (VmHWM) in KiB, 0 wenn unbekannt.
std::uint64_t vmHwm(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string zeile;
  // The number begins after the six characters of "VmHWM:"; strtoull skips the blanks and stops
  // before the unit. The entry is there as long as the process runs, so the value must be read
  // before beenden.
  while (std::getline(f, zeile))
    if (zeile.rfind("VmHWM:", 0) == 0) return std::strtoull(zeile.c_str() + 6, nullptr, 10);
  return 0;
}

// Reads the process numbers of the direct children from /proc, separated by blanks. The list is
// empty if the file cannot be opened. main uses it to find the workers of nginx.
std::vector<pid_t> kinder(pid_t pid) {
  std::vector<pid_t> k;
  std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (pid_t c; f >> c;) k.push_back(c);
  return k;
}

// Binds to port 0, which lets the kernel choose a free port, and asks for its number. The socket
// is closed again so that nginx can bind to the port. Returns 0 if this fails.
std::uint16_t freierPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t l = sizeof a;
  std::uint16_t port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// Tries up to 200 times with a pause of 25 ms, so about 5 s, each time with a new connection that
// is dropped at once.
bool wartenBisOffen(std::uint16_t port) {
  for (int i = 0; i < 200; ++i) {
    last::Verbindung v;
    if (v.verbinden(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// Results of one server. The counters and the time grow over all rounds, while the memory peak and
// its description are filled in once, after the last round.
struct Messung {
  last::Zaehler z;
  double sekunden = 0;
  std::uint64_t hwmKiB = 0;
  std::string hwmText;
};

// Eine Runde: `clients` Clients für `sekunden`; Zähler und Zeit kommen zu `m` hinzu. Die
// Anfragefolge hängt nur von Runde und Client ab, jeder Server bekommt also dieselbe.
void messen(const last::Ziel& ziel, int clients, double sekunden, int runde, Messung& m) {
  // Eine Anfrage vorweg: vl-serve öffnet das Projekt bei der ersten Anfrage.
  last::Zaehler vorweg;
  // Counted in vorweg, which is discarded, so the opening of the project does not end up in the
  // results. The end time of the round is set afterwards for the same reason.
  last::client(ziel, 0xFFFF, Uhr::now() + std::chrono::seconds(5), vorweg, 1);
  const auto ende = Uhr::now() + std::chrono::duration_cast<Uhr::duration>(std::chrono::duration<double>(sekunden));
  const auto anfang = Uhr::now();
  std::vector<std::thread> t;
  // runde * clients + i gives each client of each round its own number: with 64 clients, client 5
  // in round 2 gets 133. All clients of a round share the counters in m.z.
  for (int i = 0; i < clients; ++i)
    t.emplace_back([&, i] { last::client(ziel, static_cast<unsigned>(runde * clients + i), ende, m.z, 0); });
  for (auto& x : t) x.join();
  // Adds the time that really passed until the last client was done, not the nominal duration, so
  // the rates stay correct if a client finishes late.
  m.sekunden += std::chrono::duration<double>(Uhr::now() - anfang).count();
}

// Prints one row of the table; the widths match the heading in main. MB are decimal, the memory is
// shown in MiB. It divides by the measured time, so at least one round must have been run.
void zeile(const std::string& name, const Messung& m) {
  const double n = static_cast<double>(m.z.antworten.load());
  std::printf("%-26s %9.0f %10.0f %9.1f %8llu %8llu %8llu %10.1f  %s\n", name.c_str(), n, n / m.sekunden,
              static_cast<double>(m.z.bytes.load()) / 1e6 / m.sekunden,
              static_cast<unsigned long long>(m.z.fehler.load()),
              static_cast<unsigned long long>(m.z.falscheAntworten.load()),
              static_cast<unsigned long long>(m.z.falscheBytes.load()),
              static_cast<double>(m.hwmKiB) / 1024.0, m.hwmText.c_str());
}

// Ein Dienst von uns, der seine Basisadresse („http://127.0.0.1:PORT/PFAD/“) als erste Zeile ausgibt.
struct Dienst {
  // Port 0 means that the service is not usable; the process may exist all the same and has to be
  // stopped with beenden.
  Prozess p;
  std::uint16_t port = 0;
  std::string basisPfad;  // „/PFAD/“
};

// Starts a service and waits for its first line. The line is read byte by byte so that nothing
// beyond it is consumed. If the child ends without a line, reading stops and the port remains 0.
Dienst dienstStarten(const std::vector<std::string>& argv) {
  Dienst d{starten(argv, true), 0, ""};
  std::string zeile;
  char c;
  while (d.p.ausgabe >= 0 && ::read(d.p.ausgabe, &c, 1) == 1 && c != '\n') zeile.push_back(c);
  const std::string vorn = "http://127.0.0.1:";
  const auto strich = zeile.find('/', vorn.size());
  if (!zeile.starts_with(vorn) || strich == std::string::npos) return d;
  d.port = static_cast<std::uint16_t>(std::atoi(zeile.c_str() + vorn.size()));
  d.basisPfad = zeile.substr(strich);
  // The printed address alone is not enough; the port must also accept a connection.
  if (d.port != 0 && !wartenBisOffen(d.port)) d.port = 0;
  return d;
}

// Ordovan-Link auf eine Adresse (nur die Zeichen, die diese Adressen enthalten, kodiert).
std::string linkAuf(const std::string& adresse) {
  std::string kodiert;
  for (char c : adresse) kodiert += c == ':' ? std::string("%3A") : c == '/' ? std::string("%2F") : std::string(1, c);
  return "velorin://oeffnen?url=" + kodiert + "&name=Last";
}

std::string nginxKonfiguration(const fs::path& ordner, std::uint16_t port) {
  std::ostringstream k;
  // "daemon off" keeps nginx in the process that starten created. Its number is needed later to
  // stop it, to find the workers and to read the memory peak.
  k << "daemon off;\nworker_processes " << std::thread::hardware_concurrency() << ";\npid "
    << (ordner / "nginx.pid").string() << ";\nerror_log " << (ordner / "nginx-fehler.log").string() << ";\n"
    << "events { worker_connections 1024; }\n"
    << "http {\n  access_log off;\n  sendfile on;\n  keepalive_requests 1000000;\n"
    << "  default_type application/octet-stream;\n";
  // All temporary paths point into the work folder, so nginx does not use its preset locations.
  for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
    k << "  " << t << "_temp_path " << (ordner / "t").string() << ";\n";
  // Listens on the loopback address alone. With www as root, /L1.mp4 is the raw file and
  // /api/vl3d/last.vl3d the container.
  k << "  server { listen 127.0.0.1:" << port << "; root " << (ordner / "www").string() << "; }\n}\n";
  return k.str();
}

}  // namespace

int main(int argc, char** argv) {
  double sekunden = 60;
  int clients = 64;
  std::uint64_t mib = 1024;
  std::string ordnerArg;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-s" && i + 1 < argc) sekunden = std::atof(argv[++i]);
    else if (a == "-c" && i + 1 < argc) clients = std::atoi(argv[++i]);
    else if (a == "-m" && i + 1 < argc) mib = std::strtoull(argv[++i], nullptr, 10);
    else ordnerArg = a;
  }
  // Everything is checked before files are created; a wrong call returns 2 and is thus distinct
  // from a failed measurement.
  if (sekunden <= 0 || clients <= 0 || mib < 64) {
    std::fprintf(stderr, "Aufruf: last_bench [-s SEKUNDEN] [-c CLIENTS] [-m MIB ≥ 64] [ORDNER]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  // Created when no folder was given, and alive until main returns, because nginx and the services
  // read from it the whole time.
  std::optional<vl::bench::Arbeitsordner> temporaer;
  if (ordnerArg.empty()) temporaer.emplace("last");
  const fs::path ordner = temporaer ? temporaer->pfad() : fs::path(ordnerArg);
  if (ordner.empty()) return 1;
  fs::create_directories(ordner / "www" / "api" / "vl3d");
  // nginx-Worker laufen als nobody und müssen Ordner und Dateien lesen dürfen.
  const auto lesbar = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
  // The temporary folder comes from mkdtemp and is at first accessible to its owner alone.
  for (const fs::path& o : {ordner, ordner / "www" / "api", ordner / "www" / "api" / "vl3d"}) fs::permissions(o, lesbar);
  const std::uint64_t groesse = mib * kMiB;
  const fs::path roh = ordner / "www" / "L1.mp4", container = ordner / "last.vl3d";
  // Derselbe Container, von nginx unter /api/vl3d/ für den Ordovan-Link ausgeliefert.
  const fs::path imNetz = ordner / "www" / "api" / "vl3d" / "last.vl3d";
  int status = 0;

  const auto t0 = Uhr::now();
  if (!dateienSchreiben(roh, container, groesse)) {
    std::fprintf(stderr, "Dateien nicht geschrieben in %s\n", ordner.c_str());
    return 1;
  }
  const auto nurLesen = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(roh, nurLesen);
  fs::permissions(container, nurLesen);
  // A link from an earlier run in the same folder would make create_hard_link throw.
  fs::remove(imNetz);
  // A hard link instead of a copy: the container appears below www without taking up its size on
  // the disk a second time.
  fs::create_hard_link(container, imNetz);
  auto verzeichnis = vl::dateiOeffnen(container.string());
  const vl::Eintrag* eintrag = verzeichnis ? (*verzeichnis)->suche(kEintrag) : nullptr;
  if (!eintrag) {
    std::fprintf(stderr, "Container nicht lesbar\n");
    return 1;
  }
  // Start of the entry's content within the container. As the entry is stored uncompressed, its
  // bytes can be compared directly in the mapping.
  const std::uint64_t datenOffset = eintrag->bekannterDatenOffset();
  std::printf("Maschine: %u Kerne; Datei %llu Bytes (Container %llu Bytes), geschrieben in %.1f s\n",
              std::thread::hardware_concurrency(), static_cast<unsigned long long>(groesse),
              static_cast<unsigned long long>(fs::file_size(container)),
              std::chrono::duration<double>(Uhr::now() - t0).count());
  std::printf("%d Clients mit je einer Verbindung (keep-alive), %.0f s je Server, dieselbe Anfragefolge\n\n",
              clients, sekunden);

  // Declared before the servers whose targets point into these bytes, and so destroyed after them.
  Eingeblendet rohBytes(roh), containerBytes(container);
  if (!rohBytes.daten || !containerBytes.daten) {
    std::fprintf(stderr, "mmap gescheitert\n");
    return 1;
  }
  const std::uint8_t* eintragBytes = containerBytes.daten + datenOffset;

  // nginx läuft die ganze Zeit: Vergleich und Server des Ordovan-Links.
  const char* nginx = fs::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : nullptr;
  if (!nginx) {
    std::printf("nginx fehlt (/usr/sbin/nginx): kein Vergleich\n");
    return 1;
  }
  const std::uint16_t nginxPort = freierPort();
  const fs::path konf = ordner / "nginx.conf";
  std::ofstream(konf) << nginxKonfiguration(ordner, nginxPort);
  // Runs until the end of main, so from here on each early return has to stop it with beenden.
  Prozess n = starten({nginx, "-p", ordner.string(), "-c", konf.string(), "-e", (ordner / "nginx-fehler.log").string()}, false);
  if (!wartenBisOffen(nginxPort)) {
    std::fprintf(stderr, "nginx startet nicht (%s)\n", (ordner / "nginx-fehler.log").c_str());
    beenden(n);
    return 1;
  }


  // Alle Dienste laufen zugleich, gemessen wird reihum in Runden: eine Last anderer Programme
  // auf der Maschine trifft so alle gleich, statt nur den, der gerade an der Reihe ist.
  struct Server {
    std::string name, kennzahl;
    std::vector<std::string> argv;  // leer: nginx
    std::string lesedienst;         // Pfad des Lesedienstes unter der ausgegebenen Basis
    Messung m;
    Dienst d;
    last::Ziel ziel;
  };
  // The address leads to nginx, so the link service fetches its data from there during the
  // measurement. nginx must therefore keep running until the last link service has stopped.
  const std::string link = linkAuf("http://127.0.0.1:" + std::to_string(nginxPort) + "/api/vl3d/last.vl3d");
  // Port 0 lets vl-serve choose its own port, which dienstStarten reads from the first line. The
  // first entry must remain nginx, as server[0] is the basis of all comparisons.
  Server server[] = {
      {"nginx", "", {}, "", {}, {}, {nginxPort, "/L1.mp4", rohBytes.daten, groesse}},
      {"vl-serve (Datei)", "Last", {VL_SERVE, "--port", "0", container.string()}, "vl/", {}, {}, {}},
      {"Loopback-Zugang der Shell", "Last Loopback", {LOOPBACK_PROBE, container.string()}, "", {}, {}, {}},
      {"vl-serve (Ordovan-Link)", "Last Link", {VL_SERVE, "--port", "0", link}, "vl/", {}, {}, {}},
  };
  Messung& mNginx = server[0].m;
  for (auto& s : server) {
    if (s.argv.empty()) continue;
    s.d = dienstStarten(s.argv);
    if (s.d.port == 0) {
      std::fprintf(stderr, "%s startet nicht\n", s.name.c_str());
      // Stops the services already running; for the others pid is still -1 and the call does
      // nothing.
      for (auto& t : server) beenden(t.d.p);
      beenden(n);
      return 1;
    }
    // The path consists of the printed base, the part for the read service and the entry: "/abc/",
    // "vl/" and the rest become /abc/vl/e/video%2FL1.mp4. The encoded slash keeps the entry name
    // in one path segment.
    s.ziel = last::Ziel{s.d.port, s.d.basisPfad + s.lesedienst + "e/video%2FL1.mp4", eintragBytes, groesse};
  }
  // Rounds of roughly 15 s: 60 s make four of them, 50 s make three of 16.7 s, and 10 s make one
  // of 10 s. The total per server stays the same.
  const int runden = std::max(1, static_cast<int>(sekunden / 15));
  std::printf("%d Runden zu %.0f s je Server, reihum\n\n", runden, sekunden / runden);
  std::printf("%-26s %9s %10s %9s %8s %8s %8s %10s\n", "Server", "Anfragen", "Anfragen/s", "MB/s", "Fehler",
              "falsch", "f.Bytes", "VmHWM MiB");
  for (int r = 0; r < runden; ++r)
    for (auto& s : server) messen(s.ziel, clients, sekunden / runden, r, s.m);

  // Memory of nginx is the sum over master and workers, read while they are all running. Pages
  // they share are counted once per process.
  std::uint64_t summe = vmHwm(n.pid);
  std::string teile = "Master " + std::to_string(summe / 1024);
  for (const pid_t w : kinder(n.pid)) {
    const std::uint64_t h = vmHwm(w);
    summe += h;
    teile += " + Worker " + std::to_string(h / 1024);
  }
  mNginx.hwmKiB = summe;
  mNginx.hwmText = "nginx (" + teile + " MiB)";
  for (auto& s : server) {
    if (!s.argv.empty()) {
      // The order counts: read the peak first, then check whether the service survived, then stop
      // it.
      s.m.hwmKiB = vmHwm(s.d.p.pid);
      s.m.hwmText = s.argv[0] == VL_SERVE ? "vl-serve" : "loopback_probe";
      if (!lebt(s.d.p.pid)) {
        std::fprintf(stderr, "%s ist während der Messung beendet worden\n", s.name.c_str());
        status = 1;
      }
      beenden(s.d.p);
    }
    zeile(s.name, s.m);
  }

  // Ein Video läuft durch: ein Client liest den Eintrag von vorn bis hinten mit offenen Bereichen,
  // wie ein Medienspieler, über den Ordovan-Link; daneben dieselbe Folge direkt bei nginx.
  std::printf("\nVideo von vorn bis hinten mit offenen Bereichen (bytes=N-), ein Client:\n");
  last::Abspielen vNginx = last::abspielen(last::Ziel{nginxPort, "/L1.mp4", rohBytes.daten, groesse});
  // A fresh process, as the one from the load test has been stopped; its peak therefore belongs to
  // the video alone.
  Dienst linkDienst = dienstStarten({VL_SERVE, "--port", "0", link});
  last::Abspielen vLink;
  std::uint64_t videoHwm = 0;
  if (linkDienst.port != 0) {
    vLink = last::abspielen(last::Ziel{linkDienst.port, linkDienst.basisPfad + "vl/e/video%2FL1.mp4", eintragBytes, groesse});
    videoHwm = vmHwm(linkDienst.p.pid);
  }
  // The link service goes before nginx, because it reads from it.
  beenden(linkDienst.p);
  beenden(n);
  for (const auto& [name, v, hwm] : {std::tuple{"nginx", &vNginx, std::uint64_t{0}}, std::tuple{"vl-serve (Ordovan-Link)", &vLink, videoHwm}})
    std::printf("%-26s %6llu Antworten %9.1f MB/s  %s  VmHWM %.1f MiB\n", name, static_cast<unsigned long long>(v->antworten),
                v->sekunden > 0 ? static_cast<double>(v->bytes) / 1e6 / v->sekunden : 0.0,
                v->richtig ? "alle Bytes richtig" : "FEHLER", static_cast<double>(hwm) / 1024.0);
  // One wrong byte in either playback makes the whole run fail.
  if (!vNginx.richtig || !vLink.richtig) status = 1;

  const auto zahl = vl::bench::zahlText;
  // Rates of nginx over the time measured for it; every ratio below divides by them, so 0.50 means
  // half of what nginx achieved.
  const double nRate = static_cast<double>(mNginx.z.antworten.load()) / mNginx.sekunden;
  const double nMb = static_cast<double>(mNginx.z.bytes.load()) / mNginx.sekunden;
  std::printf("\n");
  for (const auto& u : server) {
    if (u.argv.empty() || u.m.sekunden <= 0) continue;
    const double a = static_cast<double>(u.m.z.antworten.load()) / u.m.sekunden;
    const double mb = static_cast<double>(u.m.z.bytes.load()) / u.m.sekunden;
    std::printf("Verhältnis %s/nginx: Anfragen/s %.2f, MB/s %.2f, VmHWM %.1f\n", u.name.c_str(), a / nRate, mb / nMb,
                static_cast<double>(u.m.hwmKiB) / static_cast<double>(mNginx.hwmKiB));
    vl::bench::ergebnis(u.kennzahl + ": Anfragen/s", zahl("%.0f", a), zahl("%.0f (nginx)", nRate), a / nRate);
    vl::bench::ergebnis(u.kennzahl + ": MB/s", zahl("%.1f", mb / 1e6), zahl("%.1f (nginx)", nMb / 1e6), mb / nMb);
    vl::bench::ergebnis(u.kennzahl + ": Spitzenspeicher VmHWM", zahl("%.1f MiB", u.m.hwmKiB / 1024.0),
                        zahl("%.1f MiB (nginx)", mNginx.hwmKiB / 1024.0),
                        static_cast<double>(u.m.hwmKiB) / static_cast<double>(mNginx.hwmKiB));
    // Joins the three error counters into one text. They have no meaningful ratio, so NaN is
    // passed, which is printed as a dash.
    const auto fehlerText = [](const Messung& m, const char* zusatz) {
      return std::to_string(m.z.fehler.load()) + " / " + std::to_string(m.z.falscheAntworten.load()) + " / " +
             std::to_string(m.z.falscheBytes.load()) + zusatz;
    };
    vl::bench::ergebnis(u.kennzahl + ": Fehler / falsche Antworten / falsche Bytes", fehlerText(u.m, ""),
                        fehlerText(mNginx, " (nginx)"), std::nan(""));
  }
  // Skipped if one of the two playbacks took no time, for example because the link service did not
  // start; this also avoids a division by zero.
  if (vLink.sekunden > 0 && vNginx.sekunden > 0) {
    const double a = static_cast<double>(vLink.bytes) / vLink.sekunden, b = static_cast<double>(vNginx.bytes) / vNginx.sekunden;
    vl::bench::ergebnis("Video über Ordovan-Link: MB/s", zahl("%.1f", a / 1e6), zahl("%.1f (nginx direkt)", b / 1e6), a / b);
    // Compared with the size of the video, not with nginx: a peak of 20 MiB for 1 GiB gives about
    // 0.02, which shows that the video is not held in memory as a whole.
    vl::bench::ergebnis("Video über Ordovan-Link: Spitzenspeicher VmHWM", zahl("%.1f MiB", videoHwm / 1024.0),
                        zahl("%.0f MiB (Größe des Videos)", static_cast<double>(groesse) / kMiB),
                        static_cast<double>(videoHwm) * 1024.0 / static_cast<double>(groesse));
  }
  for (const auto& u : server) {
    const Messung& m = u.m;
    std::printf("%s: %llu × 206, %llu × 416\n", u.name.c_str(), static_cast<unsigned long long>(m.z.teilweise.load()),
                static_cast<unsigned long long>(m.z.unerfuellbar.load()));
    // Applies to nginx as well. Answers with 416 are expected for the invalid ranges and are no
    // error in themselves; slow results do not affect the return value.
    if (m.z.falscheBytes.load() > 0 || m.z.falscheAntworten.load() > 0 || m.z.fehler.load() > 0) status = 1;
  }
  if (status != 0) std::fprintf(stderr, "Falsche Antworten oder Fehler (siehe Tabelle)\n");
  return status;
}
