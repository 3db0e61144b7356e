// update_dienst.cpp – Anfragen an den Update-Server mit libcurl, Versionsvergleich, Laden mit Fortschritt.
#include "update_dienst.hpp"

#include <curl/curl.h>

#include <new>

#include "curl_griff.hpp"
#include "curl_url.hpp"
#include "update_fassung.hpp"
#include "update_signatur.hpp"

namespace vl {

namespace meldung {
std::string keineUpdateVerbindung(const std::string& fehlertext) {
  return "Keine Verbindung zum Update-Server (" + fehlertext + ").";
}
std::string updateFehlerstatus(long status) {
  return "Der Update-Server antwortet mit Fehler " + std::to_string(status) + ".";
}
std::string updateOhneTls(const std::string& adresse) { return "Updates werden nur über HTTPS geladen: " + adresse; }
std::string updateGroesserAlsAngegeben(std::uint64_t groesse) {
  return "Das Update ist größer als im Manifest angegeben (" + std::to_string(groesse) + " Bytes).";
}
std::string updateGroesserAlsErlaubt() {
  return "Das Update ist größer als erlaubt (höchstens " + std::to_string(kUpdateHoechstGroesse >> 20) + " MiB).";
}
std::string updateGroesseNichtErlaubt(std::uint64_t groesse) {
  return "Das Update-Manifest nennt " + std::to_string(groesse) + " Bytes; erlaubt sind höchstens " +
         std::to_string(kUpdateHoechstGroesse >> 20) + " MiB.";
}
std::string manifestZuGross() {
  return "Das Update-Manifest ist größer als " + std::to_string(kManifestHoechstGroesse >> 20) + " MiB.";
}
}  // namespace meldung

namespace {

// The colon at the end demands an explicit port and keeps longer host names with the same
// beginning from matching.
constexpr std::string_view kLokalIp = "http://127.0.0.1:";
constexpr std::string_view kLokalName = "http://localhost:";

// https immer; http nur mit Erlaubnis und nur zu diesem Rechner.
bool adresseErlaubt(const std::string& adresse, bool httpErlaubt) {
  // libcurl gets the address through c_str() and would stop at the NUL, so the address checked and
  // the text given would differ.
  if (adresse.find('\0') != std::string::npos) return false;
  Url url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, adresse.c_str(), 0) != CURLUE_OK) return false;
  const auto schema = urlTeil(url.get(), CURLUPART_SCHEME);
  const auto host = urlTeil(url.get(), CURLUPART_HOST);
  if (schema == "https") return true;
  // Compares the parsed host as a whole, so a name that merely begins with "localhost" is refused.
  return httpErlaubt && schema == "http" && (host == "127.0.0.1" || host == "localhost");
}

// Zustand einer Anfrage für die Schreibfunktion.
struct Empfang {
  CURL* griff = nullptr;
  std::function<Ergebnis<void>(std::span<const std::uint8_t>)> annehmen;
  std::uint64_t grenze = 0;  // mehr Bytes bricht das Laden mit `zuGross` ab
  std::string zuGross;
  std::uint64_t empfangen = 0;
  const UpdateFortschritt* fortschritt = nullptr;
  bool kopfGesehen = false;
  std::optional<std::uint64_t> gesamt;
  bool abgelehnt = false;  // Fehlerstatus: der Inhalt gehört nicht zum Update
  std::optional<std::string> abbruch;  // warum die Schreibfunktion das Laden beendet hat
};

std::size_t annehmen(char* daten, std::size_t groesse, std::size_t anzahl, void* zustand) {
  auto& e = *static_cast<Empfang*>(zustand);
  const std::size_t menge = groesse * anzahl;
  if (!e.kopfGesehen) {
    e.kopfGesehen = true;
    long status = 0;
    curl_easy_getinfo(e.griff, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
      e.abgelehnt = true;
      return 0;
    }
    curl_off_t laenge = -1;
    if (curl_easy_getinfo(e.griff, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &laenge) == CURLE_OK && laenge >= 0)
      e.gesamt = static_cast<std::uint64_t>(laenge);
    // Eine angekündigte Länge über der Grenze wird gar nicht erst gelesen.
    if (e.gesamt && *e.gesamt > e.grenze) {
      e.abbruch = e.zuGross;
      return 0;
    }
  }
  if (menge > e.grenze - e.empfangen) {
    e.abbruch = e.zuGross;
    return 0;
  }
  const std::span<const std::uint8_t> stueck(reinterpret_cast<const std::uint8_t*>(daten), menge);
  try {
    if (auto ok = e.annehmen(stueck); !ok) {
      e.abbruch = ok.error();
      return 0;
    }
  } catch (const std::bad_alloc&) {  // keine Ausnahme durch libcurl hindurch
    e.abbruch = meldung::keineUpdateVerbindung("zu wenig Arbeitsspeicher");
    return 0;
  }
  e.empfangen += menge;
  if (e.fortschritt && *e.fortschritt) (*e.fortschritt)(menge, e.gesamt);
  return menge;
}

// Eine GET-Anfrage. `ganzeFrist`: die Frist gilt für die ganze Anfrage (Manifest); sonst für den
// Verbindungsaufbau und jede Wartezeit auf Daten, damit ein großes Update auf langsamer Leitung ankommt.
Ergebnis<CurlAusgang> holen(const UpdateEinstellungen& e, const std::string& adresse, bool httpErlaubt,
                            bool ganzeFrist, Empfang& empfang) {
  if (!adresseErlaubt(adresse, httpErlaubt)) return fehler(meldung::updateOhneTls(adresse));
  const char* protokolle = httpErlaubt ? "http,https" : "https";
  CurlVorgaben v;
  v.protokolle = protokolle;
  v.verbindenFrist = e.frist;
  if (!ganzeFrist) v.lesePause = e.frist;
  v.caDatei = e.caDatei;
  // Die Kennung nennt die Fassung, mit der verglichen wird: im Programm kFassung (kontext.hpp), in Tests die
  // vorgegebene.
  v.fassung = e.aktuelleVersion;
  v.schreiben = annehmen;
  const CurlGriff g = curlGriffErstellen(v);
  if (!g) return fehler(meldung::keineUpdateVerbindung(meldung::kKeinHttpKlient));
  // Anders als beim Link folgt hier libcurl selbst, höchstens zehn Weiterleitungen und nur über die erlaubten
  // Protokolle: was am Ziel liegt, bestätigt nicht die Adresse, sondern die Signatur des Updates.
  curl_easy_setopt(g.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(g.get(), CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(g.get(), CURLOPT_REDIR_PROTOCOLS_STR, protokolle);
  if (ganzeFrist) curl_easy_setopt(g.get(), CURLOPT_TIMEOUT, static_cast<long>(e.frist.count()));
  CurlFehlerPuffer text{};
  curl_easy_setopt(g.get(), CURLOPT_URL, adresse.c_str());
  curl_easy_setopt(g.get(), CURLOPT_ERRORBUFFER, text.data());
  curl_easy_setopt(g.get(), CURLOPT_WRITEDATA, &empfang);
  empfang.griff = g.get();
  const CurlAusgang a = curlAusgang(g.get(), curl_easy_perform(g.get()), text);
  if (empfang.abbruch) return fehler(*empfang.abbruch);
  if (a.status >= 300 && a.code == CURLE_OK) return fehler(meldung::updateFehlerstatus(a.status));
  if (empfang.abgelehnt) return fehler(meldung::updateFehlerstatus(a.status));
  if (a.code != CURLE_OK) return fehler(meldung::keineUpdateVerbindung(a.text));
  return a;
}

// Erst der bestätigte Kommentar sagt, welche Fassung eine Signatur deckt; das Manifest behauptet es nur.
Ergebnis<void> signierteFassungPruefen(const UpdateEinstellungen& e, const UpdateSignatur& signatur,
                                       const std::string& manifestVersion) {
  auto fassung = signierteFassungLesen(signatur.vertrauterKommentar);
  if (!fassung) return fehler(fassung.error());
  return fassungFreigeben(*fassung, e.programm, e.plattform, manifestVersion, e.aktuelleVersion);
}

// Nennt eine echte Signatur schon ohne die Datei eine andere Fassung, als das Manifest anbietet, wird
// nichts angeboten. Eine Signatur, die nicht von unserem Schlüssel stammt, weist erst das Laden ab.
Ergebnis<void> angebotPruefen(const UpdateEinstellungen& e, const UpdateEintrag& eintrag) {
  const auto schluessel = updateSchluesselLesen(e.oeffentlicherSchluessel);
  if (!schluessel) return {};
  const auto signatur = updateSignaturLesen(eintrag.signatur);
  if (!signatur || !updateKommentarPruefen(*schluessel, *signatur)) return {};
  return signierteFassungPruefen(e, *signatur, eintrag.version);
}

Ergebnis<std::optional<UpdateFund>> einenFragen(const UpdateEinstellungen& e, const std::string& endpunkt) {
  Bytes inhalt;
  Empfang empfang;
  empfang.grenze = kManifestHoechstGroesse;
  empfang.zuGross = meldung::manifestZuGross();
  empfang.annehmen = [&inhalt](std::span<const std::uint8_t> stueck) -> Ergebnis<void> {
    inhalt.insert(inhalt.end(), stueck.begin(), stueck.end());
    return {};
  };
  auto a = holen(e, endpunkt, e.httpErlaubt, true, empfang);
  if (!a) return fehler(a.error());
  if (a->status == 204) return std::optional<UpdateFund>();
  auto eintrag = updateManifestLesen(std::string_view(reinterpret_cast<const char*>(inhalt.data()), inhalt.size()),
                                     e.plattform);
  if (!eintrag) return fehler(eintrag.error());
  auto vergleich = versionVergleich(eintrag->version, e.aktuelleVersion);
  if (!vergleich) return fehler(vergleich.error());
  if (*vergleich <= 0) return std::optional<UpdateFund>();
  if (auto ok = angebotPruefen(e, *eintrag); !ok) return fehler(ok.error());
  return std::optional<UpdateFund>(UpdateFund{std::move(*eintrag), e.aktuelleVersion, e.httpErlaubt});
}

}  // namespace

Ergebnis<std::optional<UpdateFund>> updateSuchen(const UpdateEinstellungen& e) {
  if (e.endpunkte.empty()) return fehler(meldung::keineUpdateVerbindung("kein Update-Server eingestellt"));
  Ergebnis<std::optional<UpdateFund>> ergebnis = fehler("");
  for (const auto& endpunkt : e.endpunkte) {
    ergebnis = einenFragen(e, endpunkt);
    // Only an error moves on to the next endpoint; "no update" is a valid answer and ends the
    // search. If all fail, the message of the last one remains.
    if (ergebnis) break;
  }
  return ergebnis;
}

Ergebnis<std::uint64_t> updateLaden(const UpdateEinstellungen& e, const UpdateFund& fund,
                                    const UpdateFortschritt& fortschritt, UpdateZiel& ziel) {
  // Schlüssel und Signatur zuerst: ohne prüfbare Signatur lohnt kein Download.
  auto schluessel = updateSchluesselLesen(e.oeffentlicherSchluessel);
  if (!schluessel) return fehler(schluessel.error());
  auto signatur = updateSignaturLesen(fund.eintrag.signatur);
  if (!signatur) return fehler(signatur.error());
  const auto& groesse = fund.eintrag.groesse;
  if (groesse && *groesse > kUpdateHoechstGroesse) return fehler(meldung::updateGroesseNichtErlaubt(*groesse));
  SignaturPruefung pruefung(*schluessel, *signatur);
  Empfang empfang;
  empfang.grenze = groesse.value_or(kUpdateHoechstGroesse);
  empfang.zuGross = groesse ? meldung::updateGroesserAlsAngegeben(*groesse) : meldung::updateGroesserAlsErlaubt();
  // Gehasht wird genau, was geschrieben ist.
  empfang.annehmen = [&](std::span<const std::uint8_t> stueck) -> Ergebnis<void> {
    if (auto ok = ziel.schreiben(stueck); !ok) return ok;
    pruefung.hinzufuegen(stueck);
    return {};
  };
  empfang.fortschritt = &fortschritt;
  auto a = holen(e, fund.eintrag.url, fund.httpErlaubt, false, empfang);
  if (!a) return fehler(a.error());
  std::span<const std::uint8_t> ganz;
  if (pruefung.brauchtGanzeDatei()) {
    auto g = ziel.ganz();
    if (!g) return fehler(g.error());
    ganz = *g;
  }
  if (auto ok = pruefung.abschliessen(ganz); !ok) return fehler(ok.error());
  if (auto ok = signierteFassungPruefen(e, *signatur, fund.eintrag.version); !ok) return fehler(ok.error());
  return empfang.empfangen;
}

// The outer optional is empty if `wert` does not begin with one of the two local prefixes; an
// error inside means that it does, but is not a valid URL.
std::optional<Ergebnis<std::string>> lokalerUpdateEndpunkt(std::string_view wert) {
  if (!wert.starts_with(kLokalIp) && !wert.starts_with(kLokalName)) return std::nullopt;
  Url url(curl_url());
  if (!url) return Ergebnis<std::string>(fehler("URL-Parser nicht verfügbar"));
  if (wert.find('\0') != std::string_view::npos)
    return Ergebnis<std::string>(fehler(curl_url_strerror(CURLUE_MALFORMED_INPUT)));
  if (const CURLUcode c = curl_url_set(url.get(), CURLUPART_URL, std::string(wert).c_str(), 0); c != CURLUE_OK)
    return Ergebnis<std::string>(fehler(curl_url_strerror(c)));
  // Returns the address as the parser holds it, not the text that was passed in.
  auto adresse = urlTeil(url.get(), CURLUPART_URL);
  if (!adresse) return Ergebnis<std::string>(fehler(curl_url_strerror(CURLUE_MALFORMED_INPUT)));
  return Ergebnis<std::string>(std::move(*adresse));
}

}  // namespace vl
