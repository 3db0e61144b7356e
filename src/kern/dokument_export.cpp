// dokument_export.cpp – Name bereinigen, Eintrag oder Text in die Teildatei schreiben, sichern, an ihren Platz legen.
#include "dokument_export.hpp"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSchreibenFehlgeschlagen = "Schreiben fehlgeschlagen: ";

bool ersetzen(char32_t c) {
  switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
  }
}

// Zerlegt UTF-8 in Zeichen; bei ungültigen Bytes zählt jedes Byte für sich.
std::size_t zeichenLaenge(std::string_view s, std::size_t i, char32_t& c) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  if (i + n > s.size()) n = 1;
  c = n == 1 ? b : b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return n;
}

bool istLeerraum(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Sichert die geschriebene Datei auf den Datenträger.
int sichern(std::FILE* f) {
#ifdef _WIN32
  if (_commit(_fileno(f)) != 0) return errno;
#else
  if (::fsync(fileno(f)) != 0) return errno;
#endif
  return 0;
}

}  // namespace

std::string exportName(std::string_view vorschlag, std::string_view ersatz) {
  std::string aus;
  for (std::size_t i = 0; i < vorschlag.size();) {
    char32_t c;
    const std::size_t n = zeichenLaenge(vorschlag, i, c);
    if (ersetzen(c)) aus += '_';
    else aus.append(vorschlag.substr(i, n));
    i += n;
  }
  // Leerraum und Punkte an den Enden, auch abwechselnd: „. . .“ bleibt nicht als „ . “ stehen.
  std::size_t a = 0, e = aus.size();
  while (a < e && (istLeerraum(aus[a]) || aus[a] == '.')) ++a;
  while (e > a && (istLeerraum(aus[e - 1]) || aus[e - 1] == '.')) --e;
  aus = aus.substr(a, e - a);
  return aus.empty() ? std::string(ersatz) : aus;
}

bool exportPdfFilter(std::string_view name) {
  if (name.size() < 4) return false;
  std::string ende(name.substr(name.size() - 4));
  for (auto& c : ende) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ende == ".pdf";
}

fs::path exportTeilPfad(const fs::path& ziel) {
  fs::path teil = ziel;
  teil.replace_extension("vl-teil");
  return teil;
}

namespace {

// Schreibt über die Teildatei neben `ziel`: `inhalt` füllt die offene Datei oder nennt, woran es
// scheiterte; danach sichern und in einem Schritt an den Platz des Ziels umbenennen.
Ergebnis<std::string> ueberTeildatei(const fs::path& ziel, const std::function<Ergebnis<void>(std::FILE*)>& inhalt) {
  const fs::path teil = exportTeilPfad(ziel);
  std::FILE* f = std::fopen(teil.c_str(), "wb");
  if (!f) return fehler("Datei kann nicht angelegt werden (" + ziel.string() + "): " + systemText(errno));
  auto abbrechen = [&](std::string meldung) -> Ergebnis<std::string> {
    std::fclose(f);
    std::error_code ec;
    fs::remove(teil, ec);
    return fehler(std::move(meldung));
  };
  if (auto ok = inhalt(f); !ok) return abbrechen(ok.error());
  // Kleine Einträge und das Ende des letzten Stücks liegen noch im Puffer der Datei:
  // scheitert erst dessen Schreiben, ist es dennoch ein Schreibfehler.
  if (std::fflush(f) != 0) return abbrechen(kSchreibenFehlgeschlagen + systemText(errno));
  if (const int nummer = sichern(f)) return abbrechen(systemText(nummer));
  if (std::fclose(f) != 0) {
    const int nummer = errno;
    std::error_code ec;
    fs::remove(teil, ec);
    return fehler(kSchreibenFehlgeschlagen + systemText(nummer));
  }
  // Das Umbenennen ersetzt ein vorhandenes Ziel in einem Schritt; scheitert es, bleibt die alte
  // Datei unberührt und die Teildatei liegt noch da.
  std::error_code ec;
  fs::rename(teil, ziel, ec);
  if (ec) return fehler("Umbenennen fehlgeschlagen: " + ec.message());
  return ziel.string();
}

Ergebnis<void> schreiben(std::FILE* f, const void* daten, std::size_t laenge) {
  if (std::fwrite(daten, 1, laenge, f) != laenge) return fehler(kSchreibenFehlgeschlagen + systemText(errno));
  return {};
}

}  // namespace

Ergebnis<std::string> dokumentExportieren(std::shared_ptr<const Projekt> projekt, const std::string& eintrag,
                                          const fs::path& ziel) {
  if (!projekt) return fehler("Es ist keine Projektdatei geöffnet.");
  if (!projekt->ausgang) return fehler(projekt->ausgang.error());
  const Verzeichnis& v = **projekt->ausgang;
  return ueberTeildatei(ziel, [&](std::FILE* f) -> Ergebnis<void> {
    const Eintrag* e = v.suche(eintrag);
    if (!e) return fehler("Fehlt in Projektdatei: " + eintrag);
    auto offset = datenOffset(v, *e);
    if (!offset) return fehler(offset.error());
    for (std::uint64_t pos = 0; pos < e->groesse;) {
      const std::uint64_t laenge = std::min(kExportStueck, e->groesse - pos);
      auto stueck = v.quelle->lesen(*offset + pos, laenge);
      if (!stueck) return fehler(stueck.error());
      if (auto ok = schreiben(f, stueck->data(), stueck->size()); !ok) return ok;
      pos += laenge;
    }
    return {};
  });
}

Ergebnis<std::string> textExportieren(std::string_view text, const fs::path& ziel) {
  return ueberTeildatei(ziel, [&](std::FILE* f) { return schreiben(f, text.data(), text.size()); });
}

}  // namespace vl
