// film_wandeln.cpp – Filme prüfen (Kästen des MP4) und mit ffmpeg zu H.264-MP4 wandeln.
#include "film_wandeln.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

extern char** environ;

namespace vl::imp {

namespace fs = std::filesystem;

namespace {

// ---- Kästen des MP4 (ISO-Basis-Mediendateiformat) ----

// Ein moov-Kasten größer als dies ist kein gewöhnlicher Film; er wird dann lieber gewandelt als geladen.
constexpr std::uint64_t kMoovHoechstens = 64ull << 20;

// kastenKopf guarantees that the content lies within the surrounding range. inhaltAb plus
// inhaltLaenge is therefore where the next box starts, and the walking loops rely on that.
struct Kasten {
  std::string typ;
  std::uint64_t inhaltAb = 0;  // Lage des Inhalts (nach dem Kopf) im umgebenden Puffer bzw. in der Datei
  std::uint64_t inhaltLaenge = 0;
};

std::uint32_t be32(const unsigned char* p) {
  // Sizes are stored with the highest byte first, so 00 00 01 00 is 256. The bytes are widened
  // before shifting, because a plain byte would be promoted to a signed int.
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint64_t be64(const unsigned char* p) { return (std::uint64_t{be32(p)} << 32) | be32(p + 4); }

// Kopf eines Kastens bei ab in einem Bereich der Länge ende; nullopt bei kaputtem Kopf.
std::optional<Kasten> kastenKopf(const unsigned char* kopf, std::size_t verfuegbar, std::uint64_t ab,
                                 std::uint64_t ende) {
  // ab must not exceed ende, since the unsigned difference would otherwise wrap to a huge value.
  // The loops that call this keep to it.
  if (verfuegbar < 8 || ende - ab < 8) return std::nullopt;
  std::uint64_t groesse = be32(kopf);
  std::uint64_t kopfLaenge = 8;
  // Size 1 announces a 64-bit size behind the type, which makes the header 16 bytes long instead
  // of 8.
  if (groesse == 1) {
    if (verfuegbar < 16 || ende - ab < 16) return std::nullopt;
    groesse = be64(kopf + 8);
    kopfLaenge = 16;
  } else if (groesse == 0) {
    groesse = ende - ab;  // reicht bis zum Ende
  }
  // The lower bound keeps the subtraction in the next line from wrapping and ensures that a box is
  // at least as long as its header, so the walking loops always advance. A header with size 24 at
  // position 0 gives content at 8 with length 16.
  if (groesse < kopfLaenge || groesse > ende - ab) return std::nullopt;
  return Kasten{std::string(reinterpret_cast<const char*>(kopf + 4), 4), ab + kopfLaenge, groesse - kopfLaenge};
}

// Die Kästen innerhalb eines Puffers (Inhalt eines Behälterkastens).
std::vector<Kasten> kaesten(std::string_view puffer) {
  std::vector<Kasten> liste;
  const auto* p = reinterpret_cast<const unsigned char*>(puffer.data());
  for (std::uint64_t ab = 0; ab < puffer.size();) {
    auto k = kastenKopf(p + ab, puffer.size() - ab, ab, puffer.size());
    // A broken header ends the list, but the boxes found before it are still returned.
    if (!k) break;
    liste.push_back(*k);
    ab = k->inhaltAb + k->inhaltLaenge;
  }
  return liste;
}

// Looks at the direct children only and takes the first match. The result is a view into puffer,
// so the buffer must outlive it.
std::optional<std::string_view> kind(std::string_view puffer, std::string_view typ) {
  for (const auto& k : kaesten(puffer))
    if (k.typ == typ) return puffer.substr(k.inhaltAb, k.inhaltLaenge);
  return std::nullopt;
}

// Marken, unter denen ein MP4 in Chromium und WebKitGTK abspielt (reines QuickTime "qt  " nicht sicher).
bool mp4Marke(std::string_view marke) {
  static constexpr std::array<std::string_view, 10> marken{"isom", "iso2", "iso3", "iso4", "iso5",
                                                           "iso6", "mp41", "mp42", "avc1", "M4V "};
  return std::find(marken.begin(), marken.end(), marke) != marken.end();
}

bool ftypPasst(std::string_view ftyp) {
  if (ftyp.size() < 8) return false;
  if (mp4Marke(ftyp.substr(0, 4))) return true;
  // The first four bytes are the major brand and the next four a version number, so the compatible
  // brands start at 8. A film with the major brand qt still passes if it lists mp42 there.
  for (std::size_t i = 8; i + 4 <= ftyp.size(); i += 4)
    if (mp4Marke(ftyp.substr(i, 4))) return true;
  return false;
}

// Spurart (hdlr) und Formate der Beschreibungen (stsd) einer Spur.
struct Spur {
  std::string art;
  std::vector<std::string> formate;
};

std::optional<Spur> spurLesen(std::string_view trak) {
  auto mdia = kind(trak, "mdia");
  if (!mdia) return std::nullopt;
  auto hdlr = kind(*mdia, "hdlr");
  // The handler type sits at offset 8 of the content, after version, flags and a reserved field,
  // hence the minimum of 12 bytes.
  if (!hdlr || hdlr->size() < 12) return std::nullopt;
  Spur spur{std::string(hdlr->substr(8, 4)), {}};
  auto minf = kind(*mdia, "minf");
  auto stbl = minf ? kind(*minf, "stbl") : std::nullopt;
  auto stsd = stbl ? kind(*stbl, "stsd") : std::nullopt;
  if (!stsd || stsd->size() < 8) return std::nullopt;
  // Eight bytes of version, flags and entry count come before the sample descriptions, which have
  // the form of boxes themselves. Their types are the codec names that spurenAbspielbar tests.
  for (const auto& k : kaesten(stsd->substr(8))) spur.formate.push_back(k.typ);
  return spur;
}

bool spurenAbspielbar(std::string_view moov) {
  bool video = false;
  for (const auto& k : kaesten(moov)) {
    if (k.typ != "trak") continue;
    auto spur = spurLesen(moov.substr(k.inhaltAb, k.inhaltLaenge));
    // One track that cannot be read is enough to have the film converted, whatever its kind.
    if (!spur) return false;
    const auto alle = [&](std::initializer_list<std::string_view> erlaubt) {
      // all_of is true for an empty list, so a track without any description has to be refused
      // separately.
      return !spur->formate.empty() && std::all_of(spur->formate.begin(), spur->formate.end(), [&](const auto& f) {
        return std::find(erlaubt.begin(), erlaubt.end(), f) != erlaubt.end();
      });
    };
    if (spur->art == "vide") {
      if (!alle({"avc1", "avc3"})) return false;
      video = true;
    } else if (spur->art == "soun") {
      if (!alle({"mp4a"})) return false;
    }
  }
  // Tracks of other kinds neither help nor hurt, but without at least one video track the film
  // does not count as playable.
  return video;
}

// ---- Behälter an den ersten Bytes ----

// Zwei Pakete zu 188 Bytes (192 mit Zeitstempel vorn, M2TS) mit dem Sync-Byte am Anfang.
bool transportstrom(std::string_view kopf) {
  // Three sync bytes in a row are required, at 0, 188 and 376 or at 4, 196 and 388, because a
  // single matching byte could be chance. The size test keeps the last index inside the buffer.
  for (std::size_t vorn : {0, 4}) {
    const std::size_t schritt = vorn == 0 ? 188 : 192;
    if (kopf.size() > vorn + 2 * schritt && kopf[vorn] == 0x47 && kopf[vorn + schritt] == 0x47 &&
        kopf[vorn + 2 * schritt] == 0x47)
      return true;
  }
  return false;
}

// Der erste Kasten eines MP4 oder QuickTime-Films.
bool isoKasten(std::string_view kopf) {
  static constexpr std::array<std::string_view, 6> erste{"ftyp", "moov", "mdat", "free", "skip", "wide"};
  return kopf.size() >= 8 && std::find(erste.begin(), erste.end(), kopf.substr(4, 4)) != erste.end();
}

// ---- ffmpeg ----

std::optional<fs::path> programmImPfad(std::string_view name) {
  const char* pfad = std::getenv("PATH");
  if (!pfad) return std::nullopt;
  std::string_view rest(pfad);
  while (true) {
    const auto trenner = rest.find(':');
    const auto teil = rest.substr(0, trenner);
    // An empty entry in PATH stands for the current directory.
    const fs::path kandidat = fs::path(teil.empty() ? "." : std::string(teil)) / name;
    // access with X_OK also succeeds for directories that may be entered, so these are excluded
    // separately.
    if (::access(kandidat.c_str(), X_OK) == 0 && !fs::is_directory(kandidat)) return kandidat;
    if (trenner == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(trenner + 1);
  }
}

// "Duration: 00:01:02.50," aus der Eingabebeschreibung von ffmpeg.
std::optional<double> dauerAusZeile(std::string_view zeile) {
  const auto ab = zeile.find("Duration: ");
  if (ab == std::string_view::npos) return std::nullopt;
  unsigned h = 0, m = 0;
  double s = 0;
  // Ten is the length of the search text. 00:01:02.50 gives 62.5 seconds; N/A does not match the
  // pattern, and the conversion then runs without percentages.
  if (std::sscanf(std::string(zeile.substr(ab + 10, 16)).c_str(), "%u:%u:%lf", &h, &m, &s) != 3) return std::nullopt;
  return h * 3600.0 + m * 60.0 + s;
}

struct Wandlung {
  int status = -1;
  std::string letzteMeldung;  // letzte nicht leere Zeile von stderr
};

// Startet ffmpeg ohne Shell, liest -progress von stdout und die Meldungen von stderr nebeneinander.
Ergebnis<Wandlung> ffmpegAusfuehren(const fs::path& programm, const std::vector<std::string>& argumente,
                                    const std::function<void(int)>& prozent) {
  int aus[2], err[2];
  if (::pipe2(aus, O_CLOEXEC) != 0) return fehler("Rohr kann nicht angelegt werden: " + systemText(errno));
  if (::pipe2(err, O_CLOEXEC) != 0) {
    // errno is saved first because the close calls may change it.
    const int nummer = errno;
    ::close(aus[0]);
    ::close(aus[1]);
    return fehler("Rohr kann nicht angelegt werden: " + systemText(nummer));
  }
  posix_spawn_file_actions_t aktionen;
  posix_spawn_file_actions_init(&aktionen);
  // Standard input comes from /dev/null, so ffmpeg cannot wait for keys or take input from the
  // calling program.
  posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
  // The pipe ends are close-on-exec, but dup2 gives the child copies without that flag, so only
  // descriptors 1 and 2 stay open in it.
  posix_spawn_file_actions_adddup2(&aktionen, aus[1], 1);
  posix_spawn_file_actions_adddup2(&aktionen, err[1], 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(programm.c_str()));
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, so start is evaluated and not errno.
  const int start = ::posix_spawn(&pid, programm.c_str(), &aktionen, nullptr, argv.data(), environ);
  // The parent then closes its own write ends. If they stayed open, read would never report the
  // end of the pipes and the loop below would not finish.
  posix_spawn_file_actions_destroy(&aktionen);
  ::close(aus[1]);
  ::close(err[1]);
  if (start != 0) {
    ::close(aus[0]);
    ::close(err[0]);
    return fehler("ffmpeg kann nicht gestartet werden: " + systemText(start));
  }

  Wandlung w;
  std::optional<double> dauer;
  std::string ausRest, errRest;
  // Lines end at a carriage return as well, because ffmpeg uses it to overwrite status lines. An
  // unfinished line stays in rest until the next read completes it.
  const auto zeilen = [](std::string& rest, auto&& jede) {
    for (std::size_t e; (e = rest.find_first_of("\r\n")) != std::string::npos;) {
      jede(std::string_view(rest).substr(0, e));
      rest.erase(0, e + 1);
    }
  };
  // Both pipes are watched together. Reading one to its end first could leave ffmpeg blocked on
  // the other once that is full, and neither side would move on.
  std::array<pollfd, 2> fds{pollfd{aus[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0}};
  std::array<char, 8192> puffer;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Any event leads to a read, including a hang-up without data; read then returns 0 and the
      // pipe is closed.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, puffer.data(), puffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so -1 both marks the pipe as finished and ends the
        // outer loop once both are.
        fds[i].fd = -1;
        continue;
      }
      if (i == 0) {
        ausRest.append(puffer.data(), static_cast<std::size_t>(n));
        zeilen(ausRest, [&](std::string_view z) {
          // out_time_us ist die bisher geschriebene Filmzeit in Mikrosekunden.
          if (z.starts_with("out_time_us=") && dauer && *dauer > 0) {
            const double sek = std::strtod(std::string(z.substr(12)).c_str(), nullptr) / 1e6;
            // With a length of 62.5 seconds, 31250000 microseconds give 50 percent. The cap at 99
            // leaves 100 to filmAbspielbar, which reports it once the file is in place.
            prozent(std::clamp(static_cast<int>(sek / *dauer * 100), 0, 99));
          }
        });
      } else {
        errRest.append(puffer.data(), static_cast<std::size_t>(n));
        zeilen(errRest, [&](std::string_view z) {
          // The first length found counts, which is the one from the description of the input.
          if (!dauer) dauer = dauerAusZeile(z);
          if (z.find_first_not_of(' ') != std::string_view::npos) w.letzteMeldung = std::string(z);
        });
        // Eine Zeile ohne Ende wächst nicht unbegrenzt.
        if (errRest.size() > 65536) errRest.erase(0, errRest.size() - 4096);
      }
    }
  }
  // The last message may come without a line end and would otherwise be lost.
  if (!errRest.empty() && errRest.find_first_not_of(' ') != std::string::npos) w.letzteMeldung = errRest;
  int status = 0;
  // The child must be collected even after a failure, or it would remain as a zombie; a signal
  // only interrupts the wait.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An end by signal has no exit code and becomes -1, which the caller treats as a failure like
  // any other value but 0.
  w.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return w;
}

// Freier Name NAME.mp4, NAME-2.mp4, … im Arbeitsordner, mit O_EXCL belegt, damit zwei Filme
// gleichen Namens aus verschiedenen Ordnern sich nicht überschreiben.
Ergebnis<fs::path> zielBelegen(const fs::path& ordner, const std::string& stamm) {
  for (int n = 1; n < 10000; ++n) {
    const fs::path ziel = ordner / (stamm + (n == 1 ? "" : "-" + std::to_string(n)) + ".mp4");
    const int fd = ::open(ziel.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return ziel;
    }
    // Only a name already taken leads to the next number; any other error would recur with every
    // name.
    if (errno != EEXIST) return fehler("Datei kann nicht angelegt werden: " + ziel.string() + ": " + systemText(errno));
  }
  return fehler("Kein freier Dateiname im Arbeitsordner " + ordner.string());
}

}  // namespace

bool istAbspielbaresMp4(const fs::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  if (!ein) return false;
  std::error_code ec;
  const std::uint64_t ende = fs::file_size(datei, ec);
  if (ec) return false;
  bool ftypGesehen = false;
  for (std::uint64_t ab = 0; ab < ende;) {
    std::array<unsigned char, 16> kopf{};
    ein.seekg(static_cast<std::streamoff>(ab));
    ein.read(reinterpret_cast<char*>(kopf.data()), kopf.size());
    const auto k = kastenKopf(kopf.data(), static_cast<std::size_t>(ein.gcount()), ab, ende);
    // Near the end of the file fewer than 16 bytes arrive and the stream is left in a failed
    // state. Without clear the next seekg and read would fail, although the header may be
    // complete.
    ein.clear();
    if (!k) return false;
    // Der erste Kasten eines MP4 ist ftyp; ohne ihn ist es kein MP4 (etwa MPEG-Programmstrom).
    if (!ftypGesehen && k->typ != "ftyp") return false;
    if (k->typ == "ftyp" || k->typ == "moov") {
      // The size comes from the file, so it is limited before that much memory is allocated.
      if (k->inhaltLaenge > kMoovHoechstens) return false;
      std::string inhalt(k->inhaltLaenge, '\0');
      ein.seekg(static_cast<std::streamoff>(k->inhaltAb));
      if (!ein.read(inhalt.data(), static_cast<std::streamsize>(inhalt.size()))) return false;
      if (k->typ == "ftyp") {
        if (!ftypPasst(inhalt)) return false;
        ftypGesehen = true;
      } else {
        // The first moov settles the answer. Since ftyp had to come first, its brands have already
        // been accepted here.
        return spurenAbspielbar(inhalt);
      }
    }
    // Other boxes are skipped by position, so the film data in mdat are never read into memory.
    ab = k->inhaltAb + k->inhaltLaenge;
  }
  return false;
}

std::optional<std::string_view> filmBehaelter(const fs::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  std::string kopf(1024, '\0');
  ein.read(kopf.data(), static_cast<std::streamsize>(kopf.size()));
  // A missing or short file leaves fewer bytes or none, and the tests below then find no match.
  kopf.resize(static_cast<std::size_t>(ein.gcount()));
  // The length is given explicitly because the signature contains zero bytes, at which a plain
  // literal would end.
  static constexpr std::string_view asfKopf{"\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16};
  if (kopf.starts_with(std::string_view("\x00\x00\x01\xBA", 4))) return "mpeg";
  if (transportstrom(kopf)) return "mpegts";
  if (isoKasten(kopf)) return "mov";
  if (kopf.size() >= 12 && kopf.starts_with("RIFF") && kopf.substr(8, 4) == "AVI ") return "avi";
  if (kopf.starts_with(asfKopf)) return "asf";
  return std::nullopt;
}

Ergebnis<Film> filmAbspielbar(const fs::path& quelle, const fs::path& arbeitsOrdner,
                              const std::function<void(const std::string&)>& fortschritt) {
  const std::string name = quelle.filename().string();
  if (!fs::is_regular_file(quelle)) return fehler("Film " + name + " ist nicht lesbar: " + quelle.string());
  if (istAbspielbaresMp4(quelle)) return Film{quelle, false};

  const auto behaelter = filmBehaelter(quelle);
  if (!behaelter)
    return fehler("Film " + name + " wird nicht gewandelt: kein Filmbehälter der Inspektion (MPEG-Programm- oder "
                  "-Transportstrom, MP4/QuickTime, AVI, ASF/WMV)");
  const auto ffmpeg = programmImPfad("ffmpeg");
  if (!ffmpeg)
    return fehler("Film " + name + " bleibt unabspielbar: ffmpeg zum Wandeln fehlt (Debian-Paket ffmpeg)");
  std::error_code ec;
  fs::create_directories(arbeitsOrdner, ec);
  if (ec) return fehler("Film " + name + ": Arbeitsordner kann nicht angelegt werden: " + arbeitsOrdner.string());
  auto ziel = zielBelegen(arbeitsOrdner, quelle.stem().string());
  if (!ziel) return fehler("Film " + name + ": " + ziel.error());
  // The partial file lies beside its target, so the later rename stays within one folder and
  // replaces the empty reserved file in one step.
  const fs::path teil = ziel->string() + ".teil";

  // Das Eingabeformat ist vorgegeben, nicht von ffmpeg erraten: eine Wiedergabe- oder Verkettungsliste
  // unter dem Namen eines Films holte sonst andere Dateien herein. Nur das Protokoll file, nur dieses
  // eine Format, und ein MP4 folgt keinen Verweisen auf fremde Dateien (dref). "file:" vor den Pfaden,
  // damit ffmpeg einen Doppelpunkt im Namen nicht als Protokoll liest.
  std::vector<std::string> argumente{"-nostdin", "-hide_banner", "-nostats", "-y", "-protocol_whitelist", "file",
                                     "-format_whitelist", std::string(*behaelter), "-f", std::string(*behaelter)};
  // This option belongs to the mov demuxer and is therefore added only for it. It must come before
  // -i to apply to the input.
  if (*behaelter == "mov") argumente.insert(argumente.end(), {"-enable_drefs", "0"});
  // The question mark makes the sound track optional, so silent films convert too. The output
  // format is named because the ending .teil does not reveal it.
  argumente.insert(argumente.end(), {
      "-i", "file:" + fs::absolute(quelle).string(),
      "-map", "0:v:0", "-map", "0:a:0?", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
      "-c:a", "aac", "-movflags", "+faststart", "-f", "mp4", "-progress", "pipe:1",
      "file:" + fs::absolute(teil).string()});

  int gemeldet = -1;
  auto letzteZeile = std::chrono::steady_clock::time_point{};
  const auto melden = [&](int p) {
    if (!fortschritt || p == gemeldet) return;
    // Höchstens eine Zeile je Sekunde, Anfang und Ende immer.
    const auto jetzt = std::chrono::steady_clock::now();
    // Steps dropped here do not change gemeldet, so the next value is again compared with the last
    // one actually reported.
    if (p != 0 && p != 100 && jetzt - letzteZeile < std::chrono::seconds(1)) return;
    letzteZeile = jetzt;
    gemeldet = p;
    fortschritt("Film wandeln: " + name + " " + std::to_string(p) + " %");
  };
  melden(0);
  auto lauf = ffmpegAusfuehren(*ffmpeg, argumente, melden);
  // The reserved file goes as well, otherwise an empty MP4 would remain and occupy the name.
  const auto aufraeumen = [&] {
    fs::remove(teil, ec);
    fs::remove(*ziel, ec);
  };
  if (!lauf) {
    aufraeumen();
    return fehler("Film " + name + " bleibt unabspielbar, die Wandlung scheiterte: " + lauf.error());
  }
  // Exit code 0 alone is not enough: the result has to pass the same test that the source failed.
  if (lauf->status != 0 || !istAbspielbaresMp4(teil)) {
    aufraeumen();
    std::string grund = lauf->letzteMeldung.empty() ? "ffmpeg endete mit " + std::to_string(lauf->status)
                                                    : lauf->letzteMeldung;
    return fehler("Film " + name + " bleibt unabspielbar, die Wandlung scheiterte: " + grund);
  }
  fs::rename(teil, *ziel, ec);
  if (ec) {
    aufraeumen();
    return fehler("Film " + name + ": gewandelte Datei kann nicht an ihren Platz gelegt werden: " + ec.message());
  }
  melden(100);
  return Film{*ziel, true};
}

}  // namespace vl::imp
