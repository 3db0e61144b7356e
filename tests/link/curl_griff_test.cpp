// curl_griff_test.cpp – der gemeinsame libcurl-Griff gegen den Fehlerserver: erlaubte Protokolle,
// Kennung des Viewers, Schreibfunktion, Lesefrist und der Fehlertext eines Ausgangs.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "curl_griff.hpp"
#include "fehlerserver.hpp"

namespace {

using namespace vltest;

std::size_t sammeln(char* daten, std::size_t groesse, std::size_t anzahl, void* ziel) {
  static_cast<std::string*>(ziel)->append(daten, groesse * anzahl);
  return groesse * anzahl;
}

struct Lauf {
  vl::CurlAusgang ausgang;
  std::string inhalt;
};

// Eine GET-Anfrage mit einem Griff nach `v`. Die Gesamtfrist hält den Test kurz, falls eine
// Vorgabe nicht wirkt; ihre Meldung unterscheidet sich von der der Lesefrist.
Lauf holen(vl::CurlVorgaben v, const std::string& adresse) {
  v.schreiben = sammeln;
  const vl::CurlGriff g = vl::curlGriffErstellen(v);
  EXPECT_TRUE(g);
  if (!g) return {};
  Lauf l;
  vl::CurlFehlerPuffer puffer{};
  curl_easy_setopt(g.get(), CURLOPT_URL, adresse.c_str());
  curl_easy_setopt(g.get(), CURLOPT_WRITEDATA, &l.inhalt);
  curl_easy_setopt(g.get(), CURLOPT_ERRORBUFFER, puffer.data());
  curl_easy_setopt(g.get(), CURLOPT_TIMEOUT, 20L);
  l.ausgang = vl::curlAusgang(g.get(), curl_easy_perform(g.get()), puffer);
  return l;
}

TEST(CurlGriff, ProtokolleUndKennung) {
  struct Fall {
    const char* was;
    const char* protokolle;
    std::optional<std::string> fassung;  // nichts: die Vorgabe
    CURLcode code;
    std::string kennung;  // leer: keine Anfrage erreicht den Server
  };
  const Fall faelle[] = {
      {"nur https", "https", std::nullopt, CURLE_UNSUPPORTED_PROTOCOL, ""},
      {"http erlaubt", "http,https", std::nullopt, CURLE_OK, "Velorin-Viewer/" + std::string(vl::kFassung)},
      {"eigene Fassung", "http,https", "0.9.1", CURLE_OK, "Velorin-Viewer/0.9.1"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    FehlerServer server([](const HttpAnfrage&) { return textAntwort(200, "hallo"); });
    vl::CurlVorgaben v;
    v.protokolle = f.protokolle;
    v.verbindenFrist = std::chrono::milliseconds(2000);
    if (f.fassung) v.fassung = *f.fassung;
    const Lauf l = holen(v, server.adresse("/x"));
    EXPECT_EQ(l.ausgang.code, f.code) << l.ausgang.text;
    const auto anfragen = server.anfragen();
    if (f.kennung.empty()) {
      EXPECT_TRUE(anfragen.empty());
      EXPECT_EQ(l.ausgang.status, 0);
      EXPECT_FALSE(l.ausgang.text.empty());
      continue;
    }
    ASSERT_EQ(anfragen.size(), 1u);
    EXPECT_EQ(anfragen[0].kopf("user-agent"), f.kennung);
    EXPECT_EQ(l.ausgang.status, 200);
    EXPECT_EQ(l.inhalt, "hallo");
  }
}

// Ein Server, der nach den Köpfen schweigt: die Lesefrist beendet die Anfrage, nicht die Gesamtfrist.
TEST(CurlGriff, LesefristBeendetEinenSchweigendenServer) {
  FehlerServer server([](const HttpAnfrage&) {
    HttpAntwort a = textAntwort(200, "nie");
    a.sendenBis = 0;
    a.ende = HttpAntwort::Ende::stehenBleiben;
    return a;
  });
  vl::CurlVorgaben v;
  v.protokolle = "http";
  v.verbindenFrist = std::chrono::milliseconds(2000);
  v.lesePause = std::chrono::seconds(1);
  const Lauf l = holen(v, server.adresse("/still"));
  EXPECT_EQ(l.ausgang.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_NE(l.ausgang.text.find("too slow"), std::string::npos) << l.ausgang.text;
  EXPECT_EQ(l.ausgang.status, 200);
}

// Ohne Text im Puffer nennt der Ausgang die allgemeine Beschreibung des Codes.
TEST(CurlGriff, AusgangNimmtDenPufferSonstDieBeschreibung) {
  const vl::CurlGriff g = vl::curlGriffErstellen({});
  ASSERT_TRUE(g);
  vl::CurlFehlerPuffer leer{};
  vl::CurlFehlerPuffer gefuellt{};
  const std::string text = "Verbindung verweigert";
  text.copy(gefuellt.data(), text.size());
  const auto ohne = vl::curlAusgang(g.get(), CURLE_COULDNT_CONNECT, leer);
  EXPECT_EQ(ohne.code, CURLE_COULDNT_CONNECT);
  EXPECT_EQ(ohne.status, 0);
  EXPECT_EQ(ohne.text, curl_easy_strerror(CURLE_COULDNT_CONNECT));
  EXPECT_EQ(vl::curlAusgang(g.get(), CURLE_COULDNT_CONNECT, gefuellt).text, text);
}

}  // namespace
