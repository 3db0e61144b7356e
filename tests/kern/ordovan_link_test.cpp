// Ordovan-Links: jede Regel des Links und der Dateiadresse als Tabelle, der
// Anzeigename, die Formulardekodierung und die Größe aus Content-Range.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "bereich.hpp"
#include "ordovan_link.hpp"
#include "projektplatz.hpp"

namespace {

using vl::ordovanHostendung;

// Setzt einen Link so zusammen, wie der Ordovan ihn ausgibt (Werte formkodiert).
std::string formKodiert(std::string_view s) {
  // Uppercase digits, indexed by one half of a byte at a time: '/' is 0x2F, so c >> 4 gives 2, c &
  // 15 gives 15, and the output is "%2F".
  static const char* hex = "0123456789ABCDEF";
  std::string aus;
  // Iterating as unsigned char matters twice: std::isalnum is undefined for negative values other
  // than EOF, and c >> 4 must stay within 0 to 15 to index the digit table. The two UTF-8 bytes of
  // "ä" thus become "%C3%A4".
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      aus.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      // A space becomes '+', while a literal plus falls into the last branch and becomes "%2B".
      // The decoder can therefore tell the two apart.
      aus.push_back('+');
    } else {
      // The percent sign is escaped too, so an address that already contains escapes survives one
      // round of form decoding unchanged: "%2e" is written as "%252e" and read back as "%2e". The
      // rows on encoded dots and slashes depend on this.
      aus += '%';
      aus += hex[c >> 4];
      aus += hex[c & 15];
    }
  }
  return aus;
}

// Because '&', '=' and '?' inside the address are escaped, the result carries exactly one
// parameter, and tests can append further ones such as "&name=A" without disturbing the address.
std::string link(std::string_view adresse) { return "velorin://oeffnen?url=" + formKodiert(adresse); }

// Ein Host, der zur gebauten Hostendung passt.
std::string ordovanHost() { return "daten" + std::string(ordovanHostendung()); }

struct Fall {
  std::string link;
  std::string adresse;  // leer: abgelehnt
};

// The other tests build on both properties. ordovanHost() puts "daten" directly in front of the
// ending and needs its leading dot, and the address table cuts that dot off with substr(1), which
// would leave an empty host if nothing followed it.
TEST(OrdovanLink, Hostendung) {
  ASSERT_TRUE(ordovanHostendung().starts_with("."));
  EXPECT_GT(ordovanHostendung().size(), 1u);
}

// The expected addresses are the normalised ones, not the input. Scheme and host come out in lower
// case, plain dot segments are resolved before the path is judged, and a space becomes "%20". So
// "/api/vl3d/a/../p1.vl3d" is accepted as "/api/vl3d/p1.vl3d", whereas "/api/vl3d/../konto"
// resolves to a path outside the prefix and is refused.
TEST(OrdovanLink, RegelnDerDateiadresse) {
  const std::string o = ordovanHost();
  // Die Hostendung ohne ihren Punkt, als eigener Host und als Teil eines fremden Namens.
  const std::string ohnePunkt(ordovanHostendung().substr(1));
  // Rows built with link() are encoded once, so the reader sees the address exactly as written
  // here. "%2e%2e" reaches it as an encoded ".." and is refused; "%252e%252e" still reads "%2e%2e"
  // after a server decodes it once, which is plain text, so it passes unchanged. For the host, a
  // label and the dot must precede the ending: the bare name fails, and so does "boese" glued
  // straight onto it.
  const Fall faelle[] = {
      // Schema und Host
      {link("https://" + o + "/api/vl3d/p1.vl3d"), "https://" + o + "/api/vl3d/p1.vl3d"},
      {link("http://" + o + "/api/vl3d/p1.vl3d"), ""},
      {link("http://localhost/api/vl3d/p1.vl3d"), "http://localhost/api/vl3d/p1.vl3d"},
      {link("http://127.0.0.1:8080/api/vl3d/p1.vl3d"), "http://127.0.0.1:8080/api/vl3d/p1.vl3d"},
      {link("https://localhost/api/vl3d/p1.vl3d"), "https://localhost/api/vl3d/p1.vl3d"},
      {link("https://127.0.0.1:8443/api/vl3d/p1.vl3d"), "https://127.0.0.1:8443/api/vl3d/p1.vl3d"},
      {link("https://" + o + ":8443/api/vl3d/p1.vl3d?t=abc"), "https://" + o + ":8443/api/vl3d/p1.vl3d?t=abc"},
      {link("https://a.b." + o + "/api/vl3d/p1.vl3d"), "https://a.b." + o + "/api/vl3d/p1.vl3d"},
      {link("HTTPS://DATEN" + std::string(ordovanHostendung()) + "/api/vl3d/p1.vl3d"),
       "https://" + o + "/api/vl3d/p1.vl3d"},
      {link("https://" + ohnePunkt + "/api/vl3d/p1.vl3d"), ""},
      {link("https://boese" + ohnePunkt + "/api/vl3d/p1.vl3d"), ""},
      {link("https://" + o + ".boese.example/api/vl3d/p1.vl3d"), ""},
      {link("https://" + o + "@boese.example/api/vl3d/p1.vl3d"), ""},
      {link("https://boese.example/api/vl3d/p1.vl3d"), ""},
      {link("http://localhost.boese.example/api/vl3d/p1.vl3d"), ""},
      {link("http://127.0.0.2/api/vl3d/p1.vl3d"), ""},
      {link("http://[::1]/api/vl3d/p1.vl3d"), ""},
      {link("ftp://localhost/api/vl3d/p1.vl3d"), ""},
      {link("file:///api/vl3d/p1.vl3d"), ""},
      {link("//localhost/api/vl3d/p1.vl3d"), ""},
      {link("/api/vl3d/p1.vl3d"), ""},
      {link(""), ""},
      // Pfad
      {link("https://" + o + "/api/vl3d"), ""},
      {link("https://" + o + "/api/vl3d/"), "https://" + o + "/api/vl3d/"},
      {link("https://" + o + "/api/vl3dx/p1.vl3d"), ""},
      {link("https://" + o + "/API/vl3d/p1.vl3d"), ""},
      {link("https://" + o + "/x/api/vl3d/p1.vl3d"), ""},
      {link("https://" + o + "/api/vl3d/../konto"), ""},
      {link("https://" + o + "/api/vl3d/a/../p1.vl3d"), "https://" + o + "/api/vl3d/p1.vl3d"},
      {link("https://" + o), ""},
      // Der Server dekodiert vor dem Auflösen der Punktabschnitte: jede Schreibweise von
      // „.“ und „..“, kodierte Schrägstriche und Rückstriche führen hinaus und gelten nicht.
      {link("https://" + o + "/api/vl3d/%2e%2e/%2e%2e/geheim.vl3d"), ""},
      {link("https://" + o + "/api/vl3d/%2E%2E/konto"), ""},
      {link("https://" + o + "/api/vl3d/.%2e/konto"), ""},
      {link("https://" + o + "/api/vl3d/%2e./konto"), ""},
      {link("https://" + o + "/api/vl3d/%2E./%2e%2E/konto"), ""},
      {link("https://" + o + "/api/vl3d/x/%2e%2e"), ""},
      {link("https://" + o + "/api/vl3d/%2e/p1.vl3d"), ""},
      {link("https://" + o + "/api/vl3d/..%2fkonto"), ""},
      {link("https://" + o + "/api/vl3d/%2e%2e%2Fkonto"), ""},
      {link("https://" + o + "/api/vl3d/a%2Fb.vl3d"), ""},
      {link("https://" + o + "/api/vl3d/..%5ckonto"), ""},
      {link("https://" + o + "/api/vl3d/a%5Cb.vl3d"), ""},
      {link("https://" + o + "/api/vl3d/..\\..\\konto"), ""},
      {link("https://" + o + "/api/vl3d/a\\b.vl3d"), ""},
      // Punkte, die keinen ganzen Abschnitt bilden, und einmal mehr Kodiertes sind harmlos.
      {link("https://" + o + "/api/vl3d/.../p1.vl3d"), "https://" + o + "/api/vl3d/.../p1.vl3d"},
      {link("https://" + o + "/api/vl3d/p1%2evl3d"), "https://" + o + "/api/vl3d/p1%2evl3d"},
      {link("https://" + o + "/api/vl3d/..p1.vl3d"), "https://" + o + "/api/vl3d/..p1.vl3d"},
      {link("https://" + o + "/api/vl3d/%252e%252e/p1.vl3d"), "https://" + o + "/api/vl3d/%252e%252e/p1.vl3d"},
      {link("https://" + o + "/api/vl3d/p1.vl3d?weiter=../..%2f"), "https://" + o + "/api/vl3d/p1.vl3d?weiter=../..%2f"},
      // Leerzeichen im Pfad werden kodiert; ein Nullbyte macht die Adresse ungültig.
      {link("https://" + o + "/api/vl3d/Haltung 12.vl3d"), "https://" + o + "/api/vl3d/Haltung%2012.vl3d"},
      {link("https://" + o + "/api/vl3d/Haltung%2012.vl3d"), "https://" + o + "/api/vl3d/Haltung%2012.vl3d"},
      {link("https://" + o + "/api/vl3d/p1.vl3d" + std::string(1, '\0') + ".boese"), ""},
      // Der Link selbst
      {"velorin://oeffnen?url=" + formKodiert("http://localhost/api/vl3d/a") + "&name=A",
       "http://localhost/api/vl3d/a"},
      {"velorin://oeffnen/?url=" + formKodiert("http://localhost/api/vl3d/a"), "http://localhost/api/vl3d/a"},
      {"velorin://OEFFNEN?url=" + formKodiert("http://localhost/api/vl3d/a"), "http://localhost/api/vl3d/a"},
      {"velorin://oeffnen?name=A&url=" + formKodiert("http://localhost/api/vl3d/a"), "http://localhost/api/vl3d/a"},
      {"velorin://oeffnen?url=http://localhost/api/vl3d/a", "http://localhost/api/vl3d/a"},
      {"velorinx://oeffnen?url=" + formKodiert("http://localhost/api/vl3d/a"), ""},
      {"https://oeffnen?url=" + formKodiert("http://localhost/api/vl3d/a"), ""},
      {"velorin://offnen?url=" + formKodiert("http://localhost/api/vl3d/a"), ""},
      {"velorin://oeffnen.example?url=" + formKodiert("http://localhost/api/vl3d/a"), ""},
      {"velorin:oeffnen?url=" + formKodiert("http://localhost/api/vl3d/a"), ""},
      {"velorin://oeffnen?URL=" + formKodiert("http://localhost/api/vl3d/a"), ""},
      {"velorin://oeffnen?name=A", ""},
      {"velorin://oeffnen", ""},
      {"velorin://oeffnen?url=", ""},
      {"velorin://oeffnen?url", ""},
      {"velorin://", ""},
      {"velorin:", ""},
      {"", ""},
      // Das erste Vorkommen zählt.
      {link("http://localhost/api/vl3d/a") + "&url=" + formKodiert("https://boese.example/api/vl3d/b"),
       "http://localhost/api/vl3d/a"},
      {"velorin://oeffnen?url=" + formKodiert("https://boese.example/api/vl3d/b") + "&url=" +
           formKodiert("http://localhost/api/vl3d/a"),
       ""},
      // Auch der Schlüssel ist formkodiert.
      {"velorin://oeffnen?%75rl=" + formKodiert("http://localhost/api/vl3d/a"), "http://localhost/api/vl3d/a"},
  };
  for (const auto& f : faelle) {
    // All rows share the assertions below, so the trace is what tells which link failed.
    SCOPED_TRACE(f.link);
    const auto l = vl::ordovanLinkLesen(f.link);
    // The ASSERT forms leave the test function at the first mismatch, so later rows do not run.
    // That is needed because the following line reads the error or the value, and only one of them
    // exists. The streamed text is evaluated on failure only, when the other side is the one
    // present.
    if (f.adresse.empty()) {
      ASSERT_FALSE(l.has_value()) << l->adresse;
      // One text covers all refusals in the table, whether scheme, host, path or the url parameter
      // is at fault.
      EXPECT_EQ(l.error(), "Dieser Link stammt nicht aus dem Ordovan und wird nicht geöffnet.");
    } else {
      ASSERT_TRUE(l.has_value()) << l.error();
      EXPECT_EQ(l->adresse, f.adresse);
    }
  }
}

// Eine Weiterleitung darf nur dorthin, wohin auch der Link dürfte, und nur auf denselben Server.
TEST(OrdovanLink, ZielEinerWeiterleitung) {
  const std::string https = "https://" + ordovanHost();
  // The extra directory "a" makes relative targets distinguishable. "neu.vl3d" stays in a/,
  // "../neu.vl3d" lands in /api/vl3d/ and is still allowed, and "../../neu.vl3d" lands in /api/
  // and is refused.
  const std::string von = https + "/api/vl3d/a/p1.vl3d";
  // The explicit port lets the rows below show that the server is compared by scheme, host and
  // port. 8081, a missing port and https are all refused, and so is "localhost", although it
  // usually names the same machine.
  const std::string lokal = "http://127.0.0.1:8080/api/vl3d/p1.vl3d";
  // Port 443 written out counts as the same server as an https address without a port, and it
  // stays in the result, whereas 8443 is a different server. The row with the zero byte passes an
  // explicit length, because a string built from the bare literal would end at "neu".
  const struct {
    std::string aktuell, location;
    std::optional<std::string> ziel;
  } faelle[] = {
      {von, "neu.vl3d", https + "/api/vl3d/a/neu.vl3d"},
      {von, "/api/vl3d/b/neu.vl3d?t=1", https + "/api/vl3d/b/neu.vl3d?t=1"},
      {von, https + ":443/api/vl3d/neu.vl3d", https + ":443/api/vl3d/neu.vl3d"},
      {von, "HTTPS://" + ordovanHost() + "/api/vl3d/neu.vl3d", https + "/api/vl3d/neu.vl3d"},
      {von, "../neu.vl3d", https + "/api/vl3d/neu.vl3d"},
      {von, "../../neu.vl3d", std::nullopt},               // aus /api/vl3d/ heraus
      {von, "/api/vl3d/%2e%2e/neu.vl3d", std::nullopt},    // kodierter Punktabschnitt
      {von, "/speicher/neu.vl3d", std::nullopt},
      {von, "https://andere" + std::string(ordovanHostendung()) + "/api/vl3d/p1.vl3d", std::nullopt},
      {von, https + ":8443/api/vl3d/p1.vl3d", std::nullopt},
      {von, "http://" + ordovanHost() + "/api/vl3d/p1.vl3d", std::nullopt},
      {von, "https://localhost/api/vl3d/p1.vl3d", std::nullopt},
      {von, "//127.0.0.1/api/vl3d/p1.vl3d", std::nullopt},
      {von, "file:///api/vl3d/p1.vl3d", std::nullopt},
      {von, std::string("neu\0.vl3d", 8), std::nullopt},
      {lokal, "/api/vl3d/neu.vl3d", "http://127.0.0.1:8080/api/vl3d/neu.vl3d"},
      {lokal, "http://localhost:8080/api/vl3d/p1.vl3d", std::nullopt},
      {lokal, "http://127.0.0.1:8081/api/vl3d/p1.vl3d", std::nullopt},
      {lokal, "http://127.0.0.1/api/vl3d/p1.vl3d", std::nullopt},
      {lokal, "https://127.0.0.1:8080/api/vl3d/p1.vl3d", std::nullopt},
  };
  // EXPECT lets the remaining rows run after a mismatch, and comparing optionals covers refusal
  // and exact target in one step.
  for (const auto& f : faelle)
    EXPECT_EQ(vl::ordovanWeiterleitungGeprueft(f.aktuell, f.location), f.ziel) << f.aktuell << " → " << f.location;
}

TEST(OrdovanLink, Anzeigename) {
  // A loopback address is accepted whatever the host ending is, so the rows vary nothing but the
  // name.
  const std::string basis = link("http://127.0.0.1/api/vl3d/p.vl3d");
  struct NameFall {
    std::string anhang;  // an den Link gehängt
    std::string name;
  };
  // A name that is empty or consists of whitespace, including Unicode spaces, falls back to
  // "Projekt.vl3d". The first occurrence decides even when it is empty, so "&name=&name=Zweiter"
  // gives the fallback, not "Zweiter". The byte FF is not valid UTF-8 and becomes U+FFFD; its
  // literal is split before "b" because b is a hex digit and would otherwise be drawn into the
  // escape.
  const NameFall faelle[] = {
      {"&name=Haltung+12.vl3d", "Haltung 12.vl3d"},
      {"&name=Haltung%2012.vl3d", "Haltung 12.vl3d"},
      {"&name=Stra%C3%9Fe%20%C3%84", "Straße Ä"},
      {"&name=C%2B%2B", "C++"},
      {"&name=+A+", " A "},  // unverändert, nicht getrimmt
      {"&name=", "Projekt.vl3d"},
      {"&name", "Projekt.vl3d"},
      {"&name=+++", "Projekt.vl3d"},
      {"&name=%20%09%0A", "Projekt.vl3d"},
      {"&name=%C2%A0%E3%80%80", "Projekt.vl3d"},  // geschütztes und ideografisches Leerzeichen
      {"", "Projekt.vl3d"},
      {"&name=Erster&name=Zweiter", "Erster"},
      {"&name=&name=Zweiter", "Projekt.vl3d"},
      {"&name=a%FFb", "a\xEF\xBF\xBD" "b"},
      {"&name=100%", "100%"},
      {"&name=%zz", "%zz"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.anhang);
    const auto l = vl::ordovanLinkLesen(basis + f.anhang);
    // Odd names, broken escapes included, must not make the link itself invalid.
    ASSERT_TRUE(l.has_value()) << l.error();
    EXPECT_EQ(l->anzeigename, f.name);
  }
}

TEST(OrdovanLink, FormDekodierungUndParameter) {
  // Decoding is a single pass: '+' and "%20" both give a space, the plus produced by "%2B" is not
  // turned into a space again, and the lone '%' at the end is kept.
  EXPECT_EQ(vl::formDekodiert("a+b%20c%2Bd%"), "a b c+d%");
  EXPECT_EQ(vl::formDekodiert("%4"), "%4");
  // A malformed escape is copied as it stands and decoding resumes behind it, so "%41" still
  // becomes "A".
  EXPECT_EQ(vl::formDekodiert("%4g%41"), "%4gA");
  EXPECT_EQ(vl::queryParameter("a=1&b=2&a=3", "a"), "1");
  // Empty sections between '&' signs are skipped.
  EXPECT_EQ(vl::queryParameter("&&b=2", "b"), "2");
  // A key without '=' is present with an empty value, which differs from the nullopt of a missing
  // key further down.
  EXPECT_EQ(vl::queryParameter("b", "b"), "");
  // The split is at the first '=', so later ones belong to the value.
  EXPECT_EQ(vl::queryParameter("b=x=y", "b"), "x=y");
  // Keys are compared in full; "a" does not match as a prefix of "ab".
  EXPECT_EQ(vl::queryParameter("ab=1", "a"), std::nullopt);
  EXPECT_EQ(vl::queryParameter("", "a"), std::nullopt);
}

// Nur ein Startargument, das genau mit „velorin:“ beginnt, ist ein Link.
TEST(OrdovanLink, KennungEntscheidetDieQuelle) {
  // Plain http is allowed for loopback hosts only, so this link is refused. Getting the link
  // message instead of a file error shows that the argument was handled as a link.
  const auto fremd = vl::quelleOeffnen("velorin://oeffnen?url=" + formKodiert("http://" + ordovanHost() + "/api/vl3d/a"));
  ASSERT_FALSE(fremd.has_value());
  EXPECT_EQ(fremd.error(), "Dieser Link stammt nicht aus dem Ordovan und wird nicht geöffnet.");

  // The address itself would be acceptable, but the uppercase scheme makes the whole argument a
  // file path, and no such file exists. The expected text takes its ending from strerror, so it
  // follows the platform's wording.
  const auto gross = vl::quelleOeffnen("VELORIN://oeffnen?url=" + formKodiert("http://127.0.0.1:9/api/vl3d/a"));
  ASSERT_FALSE(gross.has_value());
  EXPECT_EQ(gross.error(), std::string("Datei kann nicht geöffnet werden: ") + std::strerror(ENOENT));
}

TEST(ContentRange, GesamtgroesseAusKopf) {
  struct GFall {
    const char* wert;
    // nullopt means the size is unknown or unreadable; 0 is a valid size and must stay distinct
    // from it.
    std::optional<std::uint64_t> groesse;
  };
  // What counts is the total behind the slash, or the whole value if there is none; the range in
  // front is not evaluated. Surrounding whitespace and a single '+' are tolerated, anything else
  // beside digits is not. 18446744073709551615 is the largest 64-bit value, and one more must
  // yield nullopt instead of wrapping to 0.
  const GFall faelle[] = {
      {"bytes 0-0/1234", 1234},
      {"bytes 0-0/ 1234 ", 1234},
      {"bytes 0-0/+1234", 1234},
      {"bytes */77", 77},
      {"1234", 1234},
      {" 1234\t", 1234},
      {"bytes 0-0/0", 0},
      {"bytes 0-0/18446744073709551615", UINT64_MAX},
      {"bytes 0-0/18446744073709551616", std::nullopt},
      {"bytes 0-0/*", std::nullopt},
      {"bytes 0-0/", std::nullopt},
      {"bytes 0-0/12a", std::nullopt},
      {"bytes 0-0/-12", std::nullopt},
      {"bytes 0-0/++12", std::nullopt},
      {"bytes 0-0/+", std::nullopt},
      {"bytes 0-0/1 2", std::nullopt},
      {"bytes 0-0/1234/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.wert);
    EXPECT_EQ(vl::gesamtAusContentRange(f.wert), f.groesse);
  }
}

}  // namespace
