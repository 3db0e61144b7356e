// seite.cpp – Assets suchen, entpacken und mit Inhaltstyp und Richtlinie ausliefern.
#include "seite.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace vl {

// Answers page requests from the files built into the program. A path is looked up by binary
// search, which needs the list sorted by pfad; "hilfe" is tried as is, then as "hilfe.html", and
// finally index.html steps in, so an unknown path still gets status 200. seitenAntwort then
// derives type and policy from the asset found and unpacks its Brotli bytes for each request that
// wants a body.
const SeitenAsset* seitenAssetSuchen(std::string_view pfad) {
  const auto& alle = seitenAssets();
  auto finde = [&](std::string_view p) -> const SeitenAsset* {
    auto it = std::lower_bound(alle.begin(), alle.end(), p,
                               [](const SeitenAsset& a, std::string_view x) { return a.pfad < x; });
    return it != alle.end() && it->pfad == p ? &*it : nullptr;
  };
  if (pfad.empty()) pfad = "index.html";
  if (const auto* a = finde(pfad)) return a;
  if (const auto* a = finde(std::string(pfad) + ".html")) return a;
  return finde("index.html");
}

std::string seitenTyp(std::string_view pfad) {
  const std::string endung = endungKlein(pfad);
  if (endung == "html") return "text/html; charset=utf-8";
  if (endung == "js" || endung == "mjs") return "text/javascript; charset=utf-8";
  if (endung == "css") return "text/css; charset=utf-8";
  if (endung == "json") return "application/json";
  if (endung == "svg") return "image/svg+xml";
  if (endung == "png") return "image/png";
  if (endung == "ico") return "image/x-icon";
  if (endung == "ttf") return "font/ttf";
  if (endung == "wasm") return "application/wasm";
  if (endung == "txt" || endung == "md") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

// Each added source brings its own leading space, so empty lists leave the text well formed.
// Inline scripts run only through their hashes, since script-src has no 'unsafe-inline';
// dienstQuelle never reaches script-src.
std::string inhaltsRichtlinie(const SeitenAsset& asset, const std::vector<std::string>& skriptQuellen,
                              std::string_view dienstQuelle) {
  std::string skripte = "'self'";
  for (const auto& h : asset.skriptHashes) skripte += " " + std::string(h);
  for (const auto& q : skriptQuellen) skripte += " " + q;
  const std::string dienst = dienstQuelle.empty() ? "" : " " + std::string(dienstQuelle);
  // vl: nutzt die Shell unter Linux; http://vl.localhost, ipc: und http://ipc.localhost sind die Adressen,
  // unter denen die Web-Ansicht eines Windows-Backends Lesedienst und Befehlskanal erreicht.
  return "default-src 'self'; script-src " + skripte +
         "; style-src 'self' 'unsafe-inline'; img-src 'self' blob: data: vl: http://vl.localhost" + dienst +
         "; media-src 'self' blob: vl: http://vl.localhost" + dienst +
         "; connect-src 'self' ipc: http://ipc.localhost vl: http://vl.localhost" + dienst;
}

Antwort seitenAntwort(const Anfrage& anfrage, std::string_view pfad, const SeitenOptionen& optionen) {
  const SeitenAsset* asset = seitenAssetSuchen(pfad);
  if (!asset) return fehlerAntwort(404, "Unbekannte Adresse");
  Antwort a{200, {}, {}, {}};
  // Goes by the asset's path, not the requested one: "hilfe" has no ending, but the "hilfe.html"
  // found for it does and so gets the HTML type and the policy.
  a.kopfzeilen.emplace_back("Content-Type", seitenTyp(asset->pfad));
  if (asset->pfad.ends_with(".html"))
    a.kopfzeilen.emplace_back("Content-Security-Policy",
                              inhaltsRichtlinie(*asset, optionen.skriptQuellen, optionen.dienstQuelle));
  a.kopfzeilen.emplace_back("Cache-Control", "no-cache");
  a.kopfzeilen.emplace_back("Content-Length", std::to_string(asset->groesse));
  // HEAD carries the same headers, including the unpacked length, without the cost of unpacking.
  if (anfrage.methode == "HEAD") return a;
  a.inhalt.resize(asset->groesse);
  // In: the room in the buffer. Out: the bytes really unpacked, which must match the length
  // already announced in Content-Length.
  std::size_t laenge = asset->groesse;
  if (BrotliDecoderDecompress(asset->brotliLaenge, asset->brotli, &laenge, a.inhalt.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      laenge != asset->groesse)
    return fehlerAntwort(500, "Seitendatei beschädigt: " + std::string(asset->pfad));
  return a;
}

}  // namespace vl
