// lesedienst.hpp – der Lesedienst: Anfrage (Methode, Pfad, Köpfe) → Antwort.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ausschnitt.hpp"
#include "bereich.hpp"
#include "ergebnis.hpp"
#include "index_dokument.hpp"
#include "projektplatz.hpp"

namespace vl {

using Kopfzeilen = std::vector<std::pair<std::string, std::string>>;

struct Anfrage {
  std::string methode;
  std::string pfad;  // relativ zur Basis, ohne Query, noch prozentkodiert; leer zählt als „/“
  Kopfzeilen kopfzeilen;

  // Erster Kopf dieses Namens, Groß-/Kleinschreibung egal.
  const std::string* kopf(std::string_view name) const;
};

struct Antwort {
  int status = 200;
  Kopfzeilen kopfzeilen;  // in Sendereihenfolge
  Bytes inhalt;
  // Statt `inhalt`: Bytes der Projektdatei, die der Transport selbst stückweise sendet.
  Ausschnitt ausschnitt;

  const std::string* kopf(std::string_view name) const;
};

inline constexpr std::uint64_t kGanzerEintragGrenze = 67108864;  // 64 MiB

// Prozent-Dekodierung eines Eintragsnamens: „%“ ohne zwei Hexziffern bleibt,
// „+“ bleibt „+“; das Ergebnis wird als UTF-8 gelesen.
std::string prozentDekodiert(std::string_view text);

// Text nach dem letzten „.“ (ohne Punkt der ganze Name), in Kleinbuchstaben.
std::string endungKlein(std::string_view name);

// Inhaltstyp nach der Endung des Eintragsnamens.
std::string inhaltstyp(std::string_view name);

// Fehlerdokument {"fehler": meldung} mit den Basisköpfen.
Antwort fehlerAntwort(int status, const std::string& meldung);

// Dieselbe Antwort, lesbar für eine Seite der Herkunft `herkunft` (etwa „vlapp://localhost“), die
// den Dienst von einer anderen Herkunft aus liest; die Freigabe steht vor allen anderen Köpfen.
Antwort herkunftFreigeben(Antwort antwort, const std::string& herkunft);

// 500 mit Fehlerdokument für eine Ausnahme, die ein Behandler nicht selbst gefangen hat.
Antwort ausnahmeAntwort(std::exception_ptr ausnahme);

// Die Meldung zu einer solchen Ausnahme: „Interner Fehler“, mit ihrer Beschreibung, wo sie eine hat.
// Für jeden Rand, über den keine Ausnahme hinaus darf (Threads, Öffner des Projektplatzes).
std::string ausnahmeText(std::exception_ptr ausnahme);

namespace meldung {
// Eine Ausnahme, mit der kein Teil des Programms rechnete; wo sie eine Beschreibung hat, folgt diese.
inline constexpr const char* kInternerFehler = "Interner Fehler";
}  // namespace meldung

class Lesedienst {
 public:
  Lesedienst(Projektplatz& platz, std::vector<std::string> argumente)
      : platz_(platz), argumente_(std::move(argumente)) {}

  // Status und Köpfe; die Bytes eines Eintrags nur als Ausschnitt, den der Transport sendet.
  // Darf von vielen Threads zugleich gerufen werden. Wirft nie: jede Ausnahme wird zu 500
  // mit Fehlerdokument.
  Antwort beschreiben(const Anfrage& anfrage) const;

  // Dieselbe Antwort ganz im Speicher (für Aufrufer, die keinen Strom senden können).
  Antwort beantworten(const Anfrage& anfrage) const;

 private:
  Antwort beschreibenOhneSchutz(const Anfrage& anfrage) const;
  // Eintrag und angefragter Bereich (ohne Range-Kopf: keiner, dann der ganze Eintrag), oder schon
  // die Antwort (404, 416).
  struct Ziel {
    const Eintrag* eintrag;
    std::optional<Bereich> bereich;
    std::uint64_t erstes, laenge;  // im Eintrag
  };
  static std::variant<Ziel, Antwort> ziel(const Anfrage& anfrage, const Verzeichnis& v, const std::string& name,
                                          Fenster fenster);
  // Wo die Bytes des Ziels in der Projektdatei liegen; scheitert, wenn der lokale Kopf kaputt ist.
  static Ergebnis<Ausschnitt> bytes(const Verzeichnis& v, const Ziel& z);
  Antwort eintrag(const Anfrage& anfrage, const Verzeichnis& v, const std::string& name) const;
  // SHA-256 des Eintrags oder des angefragten Bereichs als 64 Hexziffern: so prüft die Seite
  // eine Datei, ohne jedes Byte selbst zu lesen und zu hashen.
  Antwort pruefsumme(const Anfrage& anfrage, const Verzeichnis& v, const std::string& name) const;

  Projektplatz& platz_;
  std::vector<std::string> argumente_;
};

}  // namespace vl
