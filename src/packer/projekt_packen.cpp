// projekt_packen.cpp – Ordner einlesen, Prüfsummen bilden, Container atomar schreiben.
#include "projekt_packen.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <vector>

#include "hexziffer.hpp"
#include "projekt_pruefung.hpp"
#include "zip_schreiber.hpp"

namespace vl {

namespace fs = std::filesystem;

namespace {

// Read size of 1 MiB, which bounds the memory used per file however large the file is.
constexpr std::size_t kStueck = 1 << 20;

struct Datei {
  std::string name;  // Eintragsname mit „/“
  fs::path pfad;
  std::uint64_t groesse = 0;
  std::uint32_t crc32 = 0;
  std::vector<std::string> digests;  // einer für die ganze Datei oder einer je Block
};

// Liest eine Datei stückweise und gibt jedes Stück an `nimm`.
template <class F>
Ergebnis<std::uint64_t> stueckweise(const fs::path& pfad, F&& nimm) {
  // The final short read sets the stream's fail bit but still delivers bytes, so gcount decides
  // whether there is something to hand over, and only bad() counts as a read error. An empty file
  // never calls `nimm` and yields 0. An error from `nimm` ends the reading at once.
  std::ifstream ein(pfad, std::ios::binary);
  if (!ein) return fehler("Datei kann nicht gelesen werden: " + pfad.string());
  std::vector<std::uint8_t> puffer(kStueck);
  std::uint64_t gesamt = 0;
  while (ein) {
    ein.read(reinterpret_cast<char*>(puffer.data()), static_cast<std::streamsize>(puffer.size()));
    const auto n = static_cast<std::size_t>(ein.gcount());
    if (n == 0) break;
    if (auto ok = nimm(puffer.data(), n); !ok) return fehler(ok.error());
    gesamt += n;
  }
  if (ein.bad()) return fehler("Lesefehler in " + pfad.string());
  return gesamt;
}

// Prüfsummen und CRC in einem Durchgang; Blöcke zu 8 MiB ab einer Größe über 8 MiB.
Ergebnis<void> vermessen(Datei& d) {
  // The size is known only after reading, so the whole-file hash and the block hashes run side by
  // side and the unneeded result is dropped at the end.
  crypto_hash_sha256_state ganz, block;
  crypto_hash_sha256_init(&ganz);
  crypto_hash_sha256_init(&block);
  std::uint64_t imBlock = 0;
  std::vector<std::string> bloecke;
  unsigned char digest[crypto_hash_sha256_BYTES];
  auto groesse = stueckweise(d.pfad, [&](const std::uint8_t* p, std::size_t n) -> Ergebnis<void> {
    d.crc32 = crc32Weiter(d.crc32, p, n);
    crypto_hash_sha256_update(&ganz, p, n);
    // A chunk may cross a block boundary, so it is split there: each pass takes at most what the
    // current block still lacks. A full block is finalised at once and its state initialised
    // again, because a finalised state cannot take more data.
    while (n > 0) {
      const std::size_t teil = static_cast<std::size_t>(std::min<std::uint64_t>(n, kBlockGroesse - imBlock));
      crypto_hash_sha256_update(&block, p, teil);
      imBlock += teil;
      p += teil;
      n -= teil;
      if (imBlock == kBlockGroesse) {
        crypto_hash_sha256_final(&block, digest);
        bloecke.push_back(hexText(digest, sizeof digest));
        crypto_hash_sha256_init(&block);
        imBlock = 0;
      }
    }
    return {};
  });
  if (!groesse) return fehler(groesse.error());
  d.groesse = *groesse;
  // Closes the last, shorter block. A 20 MiB file gives blocks of 8, 8 and 4 MiB, hence three
  // digests; when the size is an exact multiple, imBlock is 0 and no empty block is added.
  if (imBlock > 0) {
    crypto_hash_sha256_final(&block, digest);
    bloecke.push_back(hexText(digest, sizeof digest));
  }
  // Exactly 8 MiB still counts as small and gets the single whole-file digest. manifestText
  // repeats this comparison to choose its key, so both must change together.
  if (d.groesse > kBlockGroesse) {
    d.digests = std::move(bloecke);
  } else {
    crypto_hash_sha256_final(&ganz, digest);
    d.digests = {hexText(digest, sizeof digest)};
  }
  return {};
}

// Ein Ordner im Dateisystem, gleich unter welchem Weg erreicht.
struct OrdnerKennung {
  // Inode numbers are unique only within one file system, so the device belongs to the identity.
  dev_t geraet;
  ino_t knoten;
  bool operator==(const OrdnerKennung&) const = default;
};

std::optional<OrdnerKennung> ordnerKennung(const fs::path& pfad) {
  struct stat s;
  // stat follows links, so a link and its target folder get the same identity; the loop check in
  // dateienSammeln depends on that. On failure errno is left for the caller to report.
  if (::stat(pfad.c_str(), &s) != 0) return std::nullopt;
  return OrdnerKennung{s.st_dev, s.st_ino};
}

Ergebnis<std::vector<Datei>> dateienSammeln(const fs::path& ordner) {
  std::error_code ec;
  if (!fs::is_directory(ordner, ec)) return fehler("Ordner nicht gefunden: " + ordner.string());
  const auto lesefehler = [&ordner](const std::error_code& e) {
    return fehler("Ordner kann nicht gelesen werden: " + ordner.string() + ": " + e.message());
  };
  const auto wurzel = ordnerKennung(ordner);
  if (!wurzel) return lesefehler(std::error_code(errno, std::generic_category()));
  std::vector<Datei> dateien;
  // Verlinkten Ordnern wird gefolgt, nur nicht einem, der auf einen Ordner des eigenen Weges
  // zurückzeigt (etwa „a -> .“): er enthielte sich selbst ohne Ende und brächte keine Datei, die
  // nicht schon unter ihrem eigenen Namen gepackt wird. `weg` hält die Ordner bis zum jetzigen.
  std::vector<OrdnerKennung> weg{*wurzel};
  // Kept apart from `ec`, which the type queries inside the loop overwrite.
  std::error_code weiterFehler;
  fs::recursive_directory_iterator it(ordner, fs::directory_options::follow_directory_symlink, weiterFehler);
  for (; it != fs::recursive_directory_iterator(); it.increment(weiterFehler)) {
    const auto& e = *it;
    // Cuts the path back to the folder containing this entry: at depth 0 only the root remains, at
    // depth 1 the root and one subfolder. Folders already left thus drop out, and a second link to
    // one of them is still followed.
    weg.resize(static_cast<std::size_t>(it.depth()) + 1);
    if (e.is_directory(ec)) {
      const auto kennung = ordnerKennung(e.path());
      // A folder whose identity cannot be read is not entered either, since it could not be
      // checked for a loop.
      if (!kennung || std::find(weg.begin(), weg.end(), *kennung) != weg.end()) it.disable_recursion_pending();
      else weg.push_back(*kennung);
      continue;
    }
    // Entries that are neither folder nor regular file, such as sockets or links without a target,
    // are left out without an error.
    if (!e.is_regular_file(ec)) continue;
    // Rein lexikalisch: fs::relative löst Verweise auf und machte aus einem verlinkten Medium „../…“.
    std::string name = e.path().lexically_relative(ordner).generic_string();
    // The name is relative to the root, so only the top-level manifest.json, which is generated
    // anew, is skipped; "x/manifest.json" is packed. Names ending in ".vl-teil" belong to the part
    // files of projektPacken.
    if (name == "manifest.json" || name.ends_with(".vl-teil")) continue;
    dateien.push_back(Datei{std::move(name), e.path(), 0, 0, {}});
  }
  // On an error the iterator becomes the end iterator and the loop stops normally; without this
  // check a partly read folder would be packed as if complete.
  if (weiterFehler) return lesefehler(weiterFehler);
  // manifest.json kommt vor alle, dann project.json, dann der Rest nach Bytes des Namens.
  std::sort(dateien.begin(), dateien.end(), [](const Datei& a, const Datei& b) {
    const bool pa = a.name == "project.json", pb = b.name == "project.json";
    if (pa != pb) return pa;
    return a.name < b.name;
  });
  // projektPacken takes the front element as project.json without looking again, so this check and
  // the sort order above belong together.
  if (dateien.empty() || dateien.front().name != "project.json")
    return fehler("project.json fehlt in " + ordner.string());
  return dateien;
}

std::string manifestText(const std::vector<Datei>& dateien) {
  // The ordered JSON type keeps keys in insertion order, so the same files give the same manifest
  // text.
  nlohmann::ordered_json liste = nlohmann::ordered_json::array();
  for (const auto& d : dateien) {
    nlohmann::ordered_json satz = {{"pfad", d.name}, {"groesse", d.groesse}};
    if (d.groesse > kBlockGroesse) satz["bloecke"] = d.digests;
    else satz["sha256"] = d.digests.front();
    liste.push_back(std::move(satz));
  }
  nlohmann::ordered_json m = {{"format", "vl3d"}, {"formatVersion", "0.1"},
                              {"blockGroesse", kBlockGroesse}, {"dateien", std::move(liste)}};
  return m.dump(1) + "\n";
}

}  // namespace

Ergebnis<void> projektPacken(const fs::path& ordner, const fs::path& ziel, const PackOptionen& optionen) {
  if (sodium_init() < 0) return fehler("Kryptobibliothek kann nicht gestartet werden");
  auto dateien = dateienSammeln(ordner);
  if (!dateien) return fehler(dateien.error());
  // Checking project.json first reports a faulty project before any file is hashed or a part file
  // created.
  if (auto ok = projektDateiPruefen(dateien->front().pfad); !ok) return ok;
  // All files are measured before writing begins, because the manifest goes first in the container
  // and needs every digest. The contents are read a second time when their entries are written.
  for (auto& d : *dateien)
    if (auto ok = vermessen(d); !ok) return ok;
  const std::string manifest = manifestText(*dateien);

  // The part file lies in the same folder as the target, so the final rename stays within one file
  // system.
  const fs::path teil = fs::path(ziel.string() + ".vl-teil");
  const int fd = ::open(teil.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fehler("Datei kann nicht angelegt werden: " + teil.string() + ": " + systemText(errno));
  // Closes the descriptor itself, so it may be used only while `fd` is still open.
  auto aufraeumen = [&](std::string meldung) -> Ergebnis<void> {
    ::close(fd);
    std::error_code ec;
    fs::remove(teil, ec);
    return fehler(std::move(meldung));
  };
  Senke senke = [fd](const std::uint8_t* p, std::size_t n) -> Ergebnis<void> {
    // write may accept fewer bytes than offered: of 1000 bytes with 600 taken, the next pass
    // offers the remaining 400. An interrupted call is simply repeated.
    while (n > 0) {
      const ssize_t w = ::write(fd, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        return fehler("Schreibfehler: " + systemText(errno));
      }
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return {};
  };

  ZipSchreiber zip(senke, ZipOptionen{optionen.zip64Erzwingen, {}});
  const auto* m = reinterpret_cast<const std::uint8_t*>(manifest.data());
  ZipEintrag me{"manifest.json", manifest.size(), crc32Weiter(0, m, manifest.size()),
                [&](const Senke& s) { return s(m, manifest.size()); }};
  if (auto ok = zip.eintrag(me); !ok) return aufraeumen(ok.error());
  for (const auto& d : *dateien) {
    ZipEintrag e{d.name, d.groesse, d.crc32, [&](const Senke& s) -> Ergebnis<void> {
                   auto n = stueckweise(d.pfad, [&](const std::uint8_t* p, std::size_t k) { return s(p, k); });
                   if (!n) return fehler(n.error());
                   return {};
                 }};
    if (auto ok = zip.eintrag(e); !ok) return aufraeumen(ok.error());
  }
  if (auto ok = zip.abschliessen(); !ok) return aufraeumen(ok.error());
  // The data must reach the disk before the rename; otherwise a crash could leave the target name
  // on incomplete contents.
  if (::fsync(fd) != 0) return aufraeumen("Schreibfehler: " + systemText(errno));
  // A failed close does not go through `aufraeumen`, which would close the same descriptor number
  // twice.
  if (::close(fd) != 0) {
    std::error_code ec;
    fs::remove(teil, ec);
    return fehler("Schreibfehler: " + systemText(errno));
  }
  std::error_code ec;
  // Replaces an existing target in one step; until then the old file stays untouched, whatever
  // failed before.
  fs::rename(teil, ziel, ec);
  if (ec) {
    fs::remove(teil, ec);
    return fehler("Datei kann nicht an ihren Platz gelegt werden: " + ziel.string());
  }
  return {};
}

}  // namespace vl
