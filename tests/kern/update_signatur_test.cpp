// Signaturen der Updates: Schlüssel und Signaturdateien vom echten minisign, beide Verfahren,
// fremde Schlüssel, veränderte Dateien und Kommentare, kaputte Dateien.
#include "update_signatur.hpp"

#include <gtest/gtest.h>

#include "minisign.hpp"
#include "temp_ordner.hpp"

namespace {

namespace fs = std::filesystem;
namespace m = vl::meldung;
using vltest::base64;

// Runs the reader and verifier for update signatures against key and signature files produced
// through the helper MinisignSchluessel. The fixture creates two key pairs and one signed test
// file in a temporary directory; the tests then parse the Base64-wrapped texts and verify them
// against the file's bytes. Damaged input is made by altering single lines, characters or parsed
// fields, so each case points at one check. Parsing judges only the form, while
// updateSignaturPruefen compares the kennung and then the signatures. The returned span does not
// own its bytes, so the string passed in must outlive it.
std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class UpdateSignatur : public ::testing::Test {
 protected:
  UpdateSignatur() : schluessel_(tmp_.pfad(), "test"), fremd_(tmp_.pfad(), "fremd") {
    // The literal is split after \x7f because the following E would otherwise be read as another
    // hex digit. The explicit length is needed because construction from a plain C string would
    // stop at the embedded null byte.
    inhalt_ = std::string("\x7f" "ELF neue Fassung\0mit Nullbyte", 29);
    vl::test::schreibe(datei_, inhalt_);
  }
  vl::UpdateSchluessel schluessel() const { return *vl::updateSchluesselLesen(schluessel_.oeffentlichBase64()); }

  // Members are initialised in declaration order: the keys and datei_ use the path of tmp_, so it
  // has to stay first. It is then also destroyed last, after everything that refers to the
  // directory.
  vltest::TempOrdner tmp_;
  vltest::MinisignSchluessel schluessel_, fremd_;
  fs::path datei_ = tmp_.pfad() / "velorin-viewer";
  std::string inhalt_;
};

TEST_F(UpdateSignatur, SchluesselWieMinisignIhnSchreibt) {
  const std::string b64 = schluessel_.oeffentlichBase64();
  EXPECT_EQ(b64.size(), 152u);  // die Länge des eingestellten Schlüssels
  const auto s = vl::updateSchluesselLesen(b64);
  ASSERT_TRUE(s) << s.error();
  // Die Kennung, wie minisign sie in den Kommentar schreibt.
  EXPECT_NE(schluessel_.oeffentlichText().find("minisign public key " + vl::kennungText(s->kennung)), std::string::npos)
      << schluessel_.oeffentlichText();
  // Zeilenenden aus Windows und Leerraum in der Hülle stören nicht.
  std::string crlf = schluessel_.oeffentlichText();
  // Only the first line ending becomes CRLF; the one behind the key data stays LF, so mixed
  // endings are covered.
  crlf.replace(crlf.find('\n'), 1, "\r\n");
  EXPECT_TRUE(vl::updateSchluesselLesen(base64(crlf)));
  // A line break after 76 characters and one at the end imitate wrapped Base64 output.
  EXPECT_TRUE(vl::updateSchluesselLesen(b64.substr(0, 76) + "\n" + b64.substr(76) + "\n"));
}

TEST_F(UpdateSignatur, BeideVerfahrenBestaetigt) {
  // With true the signature covers a hash of the file, with false the file's bytes themselves; the
  // reader must recognise which one from the signature data and report it in vorgehasht.
  for (const bool vorgehasht : {true, false}) {
    const auto sig = vl::updateSignaturLesen(schluessel_.signatur(datei_, vorgehasht));
    ASSERT_TRUE(sig) << sig.error();
    EXPECT_EQ(sig->vorgehasht, vorgehasht);
    EXPECT_EQ(sig->kennung, schluessel().kennung);
    EXPECT_TRUE(sig->vertrauterKommentar.starts_with("timestamp:")) << sig->vertrauterKommentar;
    const auto ok = vl::updateSignaturPruefen(schluessel(), *sig, bytes(inhalt_));
    EXPECT_TRUE(ok) << ok.error();
    EXPECT_TRUE(schluessel_.minisignBestaetigt(datei_));
  }
}

// Beim Laden kommt die Datei in Stücken: jede Teilung gibt dasselbe Ergebnis wie die Datei am Stück,
// und was nicht hinzugefügt wurde, ist nicht bestätigt. Die alte Form prüft die Datei zum Abschluss am Stück.
TEST_F(UpdateSignatur, InStueckenWieAmStueck) {
  std::string gross(70000, '\0');
  for (std::size_t i = 0; i < gross.size(); ++i) gross[i] = static_cast<char>(i * 131 + i / 7);
  vl::test::schreibe(datei_, gross);
  const auto daten = bytes(gross);
  for (const bool vorgehasht : {true, false}) {
    const auto sig = *vl::updateSignaturLesen(schluessel_.signatur(datei_, vorgehasht));
    for (const std::size_t stueck : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, gross.size()}) {
      SCOPED_TRACE(std::string(vorgehasht ? "vorgehasht" : "Datei selbst") + ", Stücke zu " + std::to_string(stueck));
      vl::SignaturPruefung ganz(schluessel(), sig), ohneLetztes(schluessel(), sig);
      EXPECT_EQ(ganz.brauchtGanzeDatei(), !vorgehasht);
      for (std::size_t ab = 0; ab < daten.size(); ab += stueck) {
        const auto teil = daten.subspan(ab, std::min(stueck, daten.size() - ab));
        ganz.hinzufuegen(teil);
        if (ab + stueck < daten.size()) ohneLetztes.hinzufuegen(teil);
      }
      const auto ok = ganz.abschliessen(daten);
      EXPECT_TRUE(ok) << ok.error();
      // Die vorgehashte Form bestätigt die Stücke, nicht das, was zum Abschluss vorliegt.
      if (vorgehasht) {
        EXPECT_EQ(ohneLetztes.abschliessen(daten).error(), m::kSignaturFalsch);
      }
    }
  }
}

TEST_F(UpdateSignatur, VeraenderteDateiUndFremdeSchluessel) {
  for (const bool vorgehasht : {true, false}) {
    SCOPED_TRACE(vorgehasht ? "vorgehasht" : "Datei selbst");
    const auto sig = *vl::updateSignaturLesen(schluessel_.signatur(datei_, vorgehasht));
    // Ein Byte anders, ein Byte mehr, ein Byte weniger.
    for (std::string anders : {inhalt_, inhalt_ + "x", inhalt_.substr(1)}) {
      if (anders == inhalt_) anders[5] ^= 1;
      EXPECT_EQ(vl::updateSignaturPruefen(schluessel(), sig, bytes(anders)).error(), m::kSignaturFalsch);
    }
    // Signiert von einem anderen Schlüssel: dessen Kennung wird genannt.
    const auto fremdSig = *vl::updateSignaturLesen(fremd_.signatur(datei_, vorgehasht));
    EXPECT_EQ(vl::updateSignaturPruefen(schluessel(), fremdSig, bytes(inhalt_)).error(),
              m::fremderSchluessel(fremdSig.kennung, schluessel().kennung));
    // Die Kennung passend gemacht, die Signatur bleibt fremd.
    auto getarnt = fremdSig;
    getarnt.kennung = schluessel().kennung;
    EXPECT_EQ(vl::updateSignaturPruefen(schluessel(), getarnt, bytes(inhalt_)).error(), m::kSignaturFalsch);
    // Unsere Signatur mit einer anderen Kennung.
    auto falscheKennung = sig;
    falscheKennung.kennung[0] ^= 0xFF;
    EXPECT_EQ(vl::updateSignaturPruefen(schluessel(), falscheKennung, bytes(inhalt_)).error(),
              m::fremderSchluessel(falscheKennung.kennung, schluessel().kennung));
    // Der vertraute Kommentar ist mitsigniert.
    auto kommentar = sig;
    kommentar.vertrauterKommentar += " file:anders";
    EXPECT_EQ(vl::updateSignaturPruefen(schluessel(), kommentar, bytes(inhalt_)).error(), m::kKommentarFalsch);
    auto kommentarSig = sig;
    kommentarSig.kommentarSignatur[10] ^= 4;
    EXPECT_EQ(vl::updateSignaturPruefen(schluessel(), kommentarSig, bytes(inhalt_)).error(), m::kKommentarFalsch);
    // Der Kommentar allein, ohne die Datei: dieselben Urteile über Schlüssel und Kommentar.
    EXPECT_TRUE(vl::updateKommentarPruefen(schluessel(), sig));
    EXPECT_EQ(vl::updateKommentarPruefen(schluessel(), fremdSig).error(),
              m::fremderSchluessel(fremdSig.kennung, schluessel().kennung));
    EXPECT_EQ(vl::updateKommentarPruefen(schluessel(), getarnt).error(), m::kKommentarFalsch);
    EXPECT_EQ(vl::updateKommentarPruefen(schluessel(), kommentar).error(), m::kKommentarFalsch);
    EXPECT_EQ(vl::updateKommentarPruefen(schluessel(), kommentarSig).error(), m::kKommentarFalsch);
    // Die Signatur über die Datei gehört zum signierten Kommentar: eine andere macht ihn ungültig.
    auto andereSignatur = sig;
    andereSignatur.signatur[3] ^= 1;
    EXPECT_EQ(vl::updateKommentarPruefen(schluessel(), andereSignatur).error(), m::kKommentarFalsch);
  }
}

// Zeilen einer echten Signaturdatei, einzeln verändert.
TEST_F(UpdateSignatur, KaputteSignaturdateien) {
  const std::string echt = schluessel_.signaturText(datei_);
  std::vector<std::string> z;
  // Splits at each line feed; text behind the last one would be dropped. The four lines are the
  // untrusted comment, the signature, the trusted comment and the signature over it, and the cases
  // below address them by these indices.
  for (std::size_t a = 0, e; (e = echt.find('\n', a)) != std::string::npos; a = e + 1) z.push_back(echt.substr(a, e - a));
  ASSERT_EQ(z.size(), 4u) << echt;
  const auto datei = [&](std::vector<std::string> zeilen) {
    std::string t;
    for (const auto& x : zeilen) t += x + "\n";
    return base64(t);
  };
  // Works on a copy of z, so every case changes exactly one line of an otherwise intact file.
  auto ersetzt = [&](std::size_t i, std::string neu) {
    auto k = z;
    k[i] = std::move(neu);
    return datei(k);
  };
  // Verfahren „Et“ statt „ED“: „RUQ…“ wird „RXQ…“.
  std::string anderesVerfahren = z[1];
  // The second Base64 character holds the low two bits of the first byte and the high four of the
  // second. Going from U (20) to X (23) keeps the "E" and turns 0x44 "D" into 0x74 "t"; the length
  // stays right, so only the method can be objected to.
  anderesVerfahren[1] = 'X';
  // Each pair holds the input and the expected message; an empty message marks input that must be
  // readable. "Ed" plus 72 further bytes gives the required 74 and is accepted, since reading does
  // not verify anything. Empty lines at the end are tolerated, a fifth line with text is not.
  const std::pair<std::string, std::string> faelle[] = {
      {"", m::kSignaturUnlesbar},
      {"kein base64!", m::kSignaturUnlesbar},
      {echt, m::kSignaturUnlesbar},  // die Datei ohne Base64-Hülle
      {base64(echt).substr(1), m::kSignaturUnlesbar},
      {datei({z[0], z[1], z[2]}), m::kSignaturUnlesbar},
      {datei({z[0], z[1], z[2], z[3], "mehr"}), m::kSignaturUnlesbar},
      {datei({z[1], z[2], z[3]}), m::kSignaturUnlesbar},
      {ersetzt(0, "comment: x"), m::kSignaturUnlesbar},
      {ersetzt(2, "untrusted comment: x"), m::kSignaturUnlesbar},
      {ersetzt(1, z[1].substr(0, z[1].size() - 4)), m::kSignaturUnlesbar},
      {ersetzt(1, z[1] + "AAAA"), m::kSignaturUnlesbar},
      {ersetzt(1, " " + z[1]), m::kSignaturUnlesbar},
      {ersetzt(3, z[3].substr(4)), m::kSignaturUnlesbar},
      {ersetzt(3, "-" + z[3].substr(1)), m::kSignaturUnlesbar},
      {ersetzt(1, anderesVerfahren), m::kSignaturVerfahren},
      {ersetzt(1, base64(std::string("Ed") + std::string(72, '\0'))), ""},
      {datei({z[0], z[1], z[2], z[3], "", ""}), ""},
  };
  for (const auto& [text, meldung] : faelle) {
    const auto s = vl::updateSignaturLesen(text);
    if (meldung.empty()) {
      EXPECT_TRUE(s) << text;
    } else {
      ASSERT_FALSE(s) << text;
      EXPECT_EQ(s.error(), meldung) << text;
    }
  }
}

TEST_F(UpdateSignatur, KaputteSchluessel) {
  const std::string text = schluessel_.oeffentlichText();
  const std::string kommentar = text.substr(0, text.find('\n'));
  // 56 Base64 characters carry 42 bytes: 2 for the method, 8 for the kennung and 32 for the key.
  const std::string daten = text.substr(text.find('\n') + 1, 56);
  // Makes sure the text consists of just these two lines; otherwise the cases below would be
  // broken in more places than intended.
  ASSERT_EQ(kommentar + "\n" + daten + "\n", text);
  // Cutting the data to 52 characters leaves valid Base64 with only 39 bytes, so the length check
  // has to catch it. The variants with "ED" and with 43 bytes likewise have correct Base64 but the
  // wrong method or length.
  const std::string faelle[] = {
      "",
      text,  // ohne Base64-Hülle
      base64(daten + "\n"),
      base64(kommentar + "\n"),
      base64(kommentar + "\n" + daten + "\nmehr\n"),
      base64("comment: x\n" + daten + "\n"),
      base64(kommentar + "\n" + daten.substr(0, 52) + "\n"),
      base64(kommentar + "\n" + base64(std::string("ED") + std::string(40, 'k')) + "\n"),
      base64(kommentar + "\n" + base64(std::string("Ed") + std::string(41, 'k')) + "\n"),
      base64(kommentar + "\n" + daten + "=\n"),
  };
  for (const auto& f : faelle) EXPECT_EQ(vl::updateSchluesselLesen(f).error(), m::kSchluesselUngueltig) << f;
  // Leerraum in der Hülle wird übergangen, ein Nullbyte und Bytes außerhalb des Alphabets nicht
  // (libsodium allein nähme manche davon an, gefunden von schluessel_fuzz).
  // An jeder Stelle der Hülle und der inneren Zeilen eingesetzt.
  const std::string b64 = schluessel_.oeffentlichBase64(), sig = base64(schluessel_.signaturText(datei_));
  for (const char fremd : {'\0', '\xff', '\xa3', '\x80', '-', '_', '\v'}) {
    // The index runs over the key's length but is used for the signature too. That one is longer,
    // since its two data lines alone have 100 and 88 characters before wrapping, so s[i] stays in
    // range.
    for (std::size_t i = 0; i < b64.size(); ++i) {
      std::string k = b64, s = sig;
      k[i] = s[i] = fremd;
      EXPECT_FALSE(vl::updateSchluesselLesen(k)) << i << ": " << static_cast<int>(fremd);
      EXPECT_FALSE(vl::updateSignaturLesen(s)) << i << ": " << static_cast<int>(fremd);
    }
    // Starts behind the comment line, where such bytes may be harmless, and leaves out the final
    // line feed. Each replaced character thus lies in the inner Base64 data.
    for (std::size_t i = text.find('\n') + 1; i + 1 < text.size(); ++i) {
      std::string t = text;
      t[i] = fremd;
      EXPECT_FALSE(vl::updateSchluesselLesen(base64(t))) << i << ": " << static_cast<int>(fremd);
    }
  }
  // Ein Schlüssel der richtigen Form wird gelesen, auch ohne Bezug zur Kennung im Kommentar.
  const auto s = vl::updateSchluesselLesen(base64("untrusted comment: x\n" + base64(std::string("Ed") + std::string(40, 'k')) + "\n"));
  ASSERT_TRUE(s) << s.error();
  // The eight bytes behind "Ed" are all "k", which is 0x6B.
  EXPECT_EQ(vl::kennungText(s->kennung), "6B6B6B6B6B6B6B6B");
}

// The eight bytes are read as one little-endian number and printed in upper-case hex, so the last
// byte comes first. In the second case 0x0F leads and loses its zero: FDEBC9A78563412, 15 digits
// instead of 16. A value of zero still prints one digit.
TEST(UpdateSchluesselKennung, TextOhneFuehrendeNullenWieMinisign) {
  const struct {
    vl::SchluesselKennung kennung;
    const char* text;
  } faelle[] = {
      {{0x6b, 0x6b, 0x6b, 0x6b, 0x6b, 0x6b, 0x6b, 0x6b}, "6B6B6B6B6B6B6B6B"},
      {{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0x0f}, "FDEBC9A78563412"},
      {{0xff, 0, 0, 0, 0, 0, 0, 0}, "FF"},
      {{0, 0, 0, 0, 0, 0, 0, 0}, "0"},
  };
  for (const auto& f : faelle) EXPECT_EQ(vl::kennungText(f.kennung), f.text);
}

}  // namespace
