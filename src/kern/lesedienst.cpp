// lesedienst.cpp – beantwortet index, e/<Name> und sha256/<Name> aus dem Projekt des Prozesses.
#include "lesedienst.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "bereich.hpp"
#include "hexziffer.hpp"
#include "pruefsumme.hpp"
#include "utf8.hpp"

namespace vl {

namespace {

// Sizes are compared first because std::equal reads b as far as a reaches. The casts to unsigned
// char are needed since std::tolower is undefined for negative char values, which bytes above 0x7F
// can be.
bool gleichOhneFall(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The first match wins when a name occurs twice. The pointer refers into the passed list, so it
// holds only until that list is changed or destroyed; nullptr means the header is absent.
const std::string* suchKopf(const Kopfzeilen& k, std::string_view name) {
  for (const auto& [n, w] : k)
    if (gleichOhneFall(n, name)) return &w;
  return nullptr;
}

// Keine Freigabe für fremde Herkünfte: Wer die Seite von anderswo lädt, gibt sie mit
// herkunftFreigeben selbst dazu.
Kopfzeilen basisKoepfe() { return {{"Cache-Control", "no-store"}}; }

Bytes alsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Der Range-Kopf zählt nur, wenn er aus sichtbarem ASCII (mit Leerzeichen) besteht.
bool istSichtbaresAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c >= 0x20 && c <= 0x7E) || c == '\t'; });
}

}  // namespace

Antwort fehlerAntwort(int status, const std::string& meldung) {
  Antwort a{status, basisKoepfe(), {}, {}};
  a.kopfzeilen.emplace_back("Content-Type", "application/json");
  // With `replace`, invalid UTF-8 in the message becomes a replacement character. The default
  // handler would throw here, and this function also runs inside catch blocks and with entry names
  // in the message.
  a.inhalt = alsBytes(nlohmann::json{{"fehler", meldung}}.dump(-1, ' ', false,
                                                                nlohmann::json::error_handler_t::replace));
  return a;
}

Antwort herkunftFreigeben(Antwort antwort, const std::string& herkunft) {
  // A script from another origin can read Content-Range only if it is exposed by name.
  const Kopfzeilen freigabe = {{"Access-Control-Allow-Origin", herkunft},
                               {"Access-Control-Allow-Headers", "Range"},
                               {"Access-Control-Expose-Headers", "Content-Range, Content-Length, Accept-Ranges"}};
  antwort.kopfzeilen.insert(antwort.kopfzeilen.begin(), freigabe.begin(), freigabe.end());
  return antwort;
}

const std::string* Anfrage::kopf(std::string_view name) const { return suchKopf(kopfzeilen, name); }
const std::string* Antwort::kopf(std::string_view name) const { return suchKopf(kopfzeilen, name); }

std::string prozentDekodiert(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // “a%20b” becomes “a b”, while “%4” or “%zz” falls through and is copied as it stands.
    // Decoding happens once: “%2541” yields “%41”.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hoch = hexWert(text[i + 1]), tief = hexWert(text[i + 2]);
      if (hoch >= 0 && tief >= 0) {
        bytes.push_back(static_cast<char>(hoch * 16 + tief));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  // Cleaned only after the whole text is decoded, because one character can span several escapes:
  // “%C3%A4” is two bytes but a single “ä”.
  return utf8Bereinigt(bytes);
}

// “Foto.JPG” gives “jpg”, “archiv.” gives an empty text, and a name without a dot such as “json”
// counts as its own ending.
std::string endungKlein(std::string_view name) {
  const auto punkt = name.rfind('.');
  std::string endung(punkt == std::string_view::npos ? name : name.substr(punkt + 1));
  std::transform(endung.begin(), endung.end(), endung.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return endung;
}

std::string inhaltstyp(std::string_view name) {
  const std::string endung = endungKlein(name);
  if (endung == "json") return "application/json";
  if (endung == "jpg" || endung == "jpeg") return "image/jpeg";
  if (endung == "png") return "image/png";
  if (endung == "gif") return "image/gif";
  if (endung == "webp") return "image/webp";
  if (endung == "bmp") return "image/bmp";
  if (endung == "mp4") return "video/mp4";
  return "application/octet-stream";
}

// Rethrowing is the way to get back at the type behind the pointer. `ausnahme` must not be null,
// since rethrowing a null pointer is undefined.
std::string ausnahmeText(std::exception_ptr ausnahme) {
  try {
    std::rethrow_exception(ausnahme);
  } catch (const std::exception& e) {
    return std::string(meldung::kInternerFehler) + ": " + e.what();
  } catch (...) {
    return meldung::kInternerFehler;
  }
}

Antwort ausnahmeAntwort(std::exception_ptr ausnahme) { return fehlerAntwort(500, ausnahmeText(ausnahme)); }

Antwort Lesedienst::beschreiben(const Anfrage& anfrage) const {
  // Auch was unerwartet scheitert, erreicht die Seite als Fehlerdokument mit den Basisköpfen.
  try {
    return beschreibenOhneSchutz(anfrage);
  } catch (...) {
    return ausnahmeAntwort(std::current_exception());
  }
}

Antwort Lesedienst::beantworten(const Anfrage& anfrage) const {
  Antwort a = beschreiben(anfrage);
  // Errors, 204 and HEAD requests for entries carry no Ausschnitt and are already complete.
  if (!a.ausschnitt) return a;
  try {
    auto bytes = a.ausschnitt.quelle->lesen(a.ausschnitt.offset, a.ausschnitt.laenge);
    if (!bytes) return fehlerAntwort(500, bytes.error());
    a.inhalt = std::move(*bytes);
    // Cleared so that the bytes stand in one place only; a sender would otherwise find both
    // `inhalt` and an Ausschnitt.
    a.ausschnitt = {};
    return a;
  } catch (...) {
    return ausnahmeAntwort(std::current_exception());
  }
}

Antwort Lesedienst::beschreibenOhneSchutz(const Anfrage& anfrage) const {
  // Answered before the Projektplatz is asked, so a preflight request does not depend on a
  // project.
  if (anfrage.methode == "OPTIONS") return Antwort{204, basisKoepfe(), {}, {}};
  const auto projekt = platz_.aktuell(argumente_);
  // No project is an empty 204, whereas a project whose opening failed is a 500 with the reason.
  if (!projekt) return Antwort{204, basisKoepfe(), {}, {}};
  if (!projekt->ausgang) return fehlerAntwort(500, projekt->ausgang.error());
  // `v` refers into `projekt`, so that local must outlive every use of `v` and of the entry
  // pointers taken from it.
  const Verzeichnis& v = **projekt->ausgang;

  const std::string pfad = anfrage.pfad.empty() ? "/" : anfrage.pfad;
  if (pfad == "/index") {
    // Der Transport liest das geteilte Dokument stückweise; keine Anfrage hält eine eigene Kopie.
    const auto dokument = projekt->index.dokument(projekt->kennung, v);
    Antwort a{200, basisKoepfe(), {}, Ausschnitt{dokument, 0, dokument->groesse()}};
    a.kopfzeilen.emplace_back("Content-Type", "application/json");
    a.kopfzeilen.emplace_back("Content-Length", std::to_string(dokument->groesse()));
    return a;
  }
  // The route is chosen on the encoded path and only the rest is decoded, so an encoded slash
  // cannot change the route. “/e/bilder/a%20b.png” asks for “bilder/a b.png”.
  if (pfad.starts_with("/e/")) return eintrag(anfrage, v, prozentDekodiert(pfad.substr(3)));
  if (pfad.starts_with("/sha256/")) return pruefsumme(anfrage, v, prozentDekodiert(pfad.substr(8)));
  return fehlerAntwort(404, "Unbekannte Adresse");
}

std::variant<Lesedienst::Ziel, Antwort> Lesedienst::ziel(const Anfrage& anfrage, const Verzeichnis& v,
                                                        const std::string& name, Fenster fenster) {
  const Eintrag* e = v.suche(name);
  if (!e) return fehlerAntwort(404, "Fehlt in Projektdatei: " + name);
  std::optional<Bereich> bereich;
  const std::string* range = anfrage.kopf("Range");
  // A Range header with other characters is treated as missing, which selects the whole entry
  // instead of giving 416.
  if (range && istSichtbaresAscii(*range)) {
    bereich = bereichLesen(*range, e->groesse, fenster);
    if (!bereich) {
      Antwort a{416, basisKoepfe(), {}, {}};
      a.kopfzeilen.emplace_back("Content-Range", "bytes */" + std::to_string(e->groesse));
      return a;
    }
  }
  const std::uint64_t erstes = bereich ? bereich->erstes : 0;
  // `letztes` is inclusive, hence the + 1: bytes 100 to 199 give erstes 100 and laenge 100.
  // Without a range the pair is 0 and the entry size.
  return Ziel{e, bereich, erstes, bereich ? bereich->letztes - erstes + 1 : e->groesse};
}

Ergebnis<Ausschnitt> Lesedienst::bytes(const Verzeichnis& v, const Ziel& z) {
  // An empty target returns before the data offset is looked up, so it cannot fail on the local
  // header.
  if (z.laenge == 0) return Ausschnitt{v.quelle, 0, 0};
  auto offset = datenOffset(v, *z.eintrag);
  if (!offset) return fehler(offset.error());
  // Positions in the entry map one to one onto the file: with data starting at 5000, a range from
  // 100 starts at 5100.
  return Ausschnitt{v.quelle, *offset + z.erstes, z.laenge};
}

// The size limit of `eintrag` does not apply here, because only the digest is sent. The status
// stays 200 even with a range, as the body is the complete digest and not a part of the entry.
Antwort Lesedienst::pruefsumme(const Anfrage& anfrage, const Verzeichnis& v, const std::string& name) const {
  auto z = ziel(anfrage, v, name, Fenster::ganz);
  if (auto* a = std::get_if<Antwort>(&z)) return std::move(*a);
  auto ausschnitt = bytes(v, std::get<Ziel>(z));
  if (!ausschnitt) return fehlerAntwort(500, ausschnitt.error());
  auto hex = sha256Hex(*ausschnitt);
  if (!hex) return fehlerAntwort(500, hex.error());
  Antwort a{200, basisKoepfe(), {}, {}};
  a.kopfzeilen.emplace_back("Content-Type", "text/plain");
  a.kopfzeilen.emplace_back("Content-Length", std::to_string(hex->size()));
  // HEAD still computes the digest, so errors and Content-Length match those of GET; only the body
  // is left out.
  if (anfrage.methode != "HEAD") a.inhalt = alsBytes(*hex);
  return a;
}

Antwort Lesedienst::eintrag(const Anfrage& anfrage, const Verzeichnis& v, const std::string& name) const {
  auto z = ziel(anfrage, v, name, Fenster::kuerzen);
  if (auto* a = std::get_if<Antwort>(&z)) return std::move(*a);
  // From here on the local `ziel` hides the method of the same name, which is why the method is
  // called before it.
  const Ziel& ziel = std::get<Ziel>(z);
  const auto& [e, bereich, erstes, laenge] = ziel;
  // Exactly 67108864 bytes still go out whole; one byte more needs a Range header. A request with
  // a valid range passes whatever the entry size.
  if (!bereich && e->groesse > kGanzerEintragGrenze)
    return fehlerAntwort(400, "Großer Eintrag: bitte Byte-Bereich anfragen");

  Antwort a{bereich ? 206 : 200, basisKoepfe(), {}, {}};
  // HEAD and empty entries skip the offset lookup and get the headers alone; Content-Length below
  // comes from `laenge`, not from the Ausschnitt.
  if (anfrage.methode != "HEAD" && laenge > 0) {
    auto ausschnitt = bytes(v, ziel);
    if (!ausschnitt) return fehlerAntwort(500, ausschnitt.error());
    a.ausschnitt = std::move(*ausschnitt);
  }
  a.kopfzeilen.emplace_back("Content-Type", inhaltstyp(name));
  a.kopfzeilen.emplace_back("Accept-Ranges", "bytes");
  a.kopfzeilen.emplace_back("Content-Length", std::to_string(laenge));
  // For the first 100 bytes of a 1000-byte entry this reads “bytes 0-99/1000”, beside a
  // Content-Length of 100.
  if (bereich)
    a.kopfzeilen.emplace_back("Content-Range", "bytes " + std::to_string(bereich->erstes) + "-" +
                                                   std::to_string(bereich->letztes) + "/" +
                                                   std::to_string(e->groesse));
  return a;
}

}  // namespace vl
