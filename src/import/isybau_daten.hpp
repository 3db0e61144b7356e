// isybau_daten.hpp – die Sätze eines ISYBAU-Dokuments, soweit das Projekt sie braucht.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "xml_strom.hpp"

namespace vl::imp {

// Ein Punkt in Landeskoordinaten (Rechtswert, Hochwert, Höhe über dem Bezug des Dokuments).
struct LandPunkt {
  std::optional<double> rechts, hoch, hoehe;
  bool hatLage() const { return rechts && hoch; }
};

// Radien, die ein Schacht haben kann, m; was die Maße sonst ergeben, ist ein Fehler der Daten.
inline constexpr double kSchachtRadiusMin = 0.3, kSchachtRadiusMax = 5.0;

// Knoten der Stammdaten: Schacht, Anschlusspunkt oder Bauwerk.
struct KnotenSatz {
  std::string name;
  bool schacht = false;
  std::optional<LandPunkt> deckel, sohle, sonst;  // DMP, SMP, erster andere Punkt
  std::optional<double> tiefe;                    // Schachttiefe, m
  std::optional<double> radius;                   // aus den Maßen des Schachts, m
  std::optional<double> radiusVerworfen;          // aus den Maßen, aber außerhalb von kSchachtRadius, m
  std::string crsLage;
  std::string art;                                // „Schacht“, „Anschlusspunkt“, „Bauwerk“ …
  // Lage in der Ebene: Deckel, sonst Sohle, sonst irgendein Punkt des Knotens.
  const LandPunkt* lage() const {
    for (const auto* p : {&deckel, &sohle, &sonst})
      if (*p && (*p)->hatLage()) return &**p;
    return nullptr;
  }
};

// Wo eine Anschlussleitung an ihre Haltung kommt.
struct AnschlussAn {
  std::string leitung;
  std::optional<double> station;
  std::optional<int> uhr;
};

// Haltung oder Anschlussleitung der Stammdaten.
struct HaltungSatz {
  std::string name, zulauf, ablauf, werkstoff;  // werkstoff schon als Klarname
  std::optional<double> sohleZulauf, sohleAblauf, laenge, profilhoehe;
  std::vector<LandPunkt> geometrie;  // Start, Zwischenpunkte, Ende der Kanten
  std::string crsLage;
  bool anschluss = false;                 // Anschlussleitung statt Haltung
  std::optional<AnschlussAn> anschlussAn;
  nlohmann::json stammdaten = nlohmann::json::object();  // Straße, Schächte, Sohlen … als Klartext
};

// Film der Zustandsdaten mit seinen Zeitbezügen.
struct FilmSatz {
  std::string name, auftrag;
  double fps = 25;
  std::int64_t start = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> offsets;  // (Timecode-Frame, MPEG-Frame)
  struct Objekt {
    std::string name, typ, richtung;  // Typ wie Anlagentyp: 1 Haltung, 2 Anschlussleitung, 3 Schacht
  };
  std::vector<Objekt> objekte;
};

// Eine Inspektion einer Haltung, Anschlussleitung oder eines Schachts; die Feststellungen schon in
// der Form des Projekts. Noch offen sind ihre Zeit („_timecode“ als HHMMSSFF, „_frame“, „_sekunden“),
// weil der Film erst später im Dokument stehen kann, und ihr Foto („_foto“, der Name aus der XML), das
// erst im Medienordner gesucht wird.
struct InspektionSatz {
  std::string haltung;  // Name des inspizierten Objekts
  bool schacht = false, anschluss = false;
  std::string zulauf, ablauf, richtung, datum, uhrzeit, werkstoff;
  std::string auftrag, film;  // Auftragskennung (ISYBAU, zum Film), Filmdatei (DWA-M 150 nennt sie selbst)
  std::optional<double> laenge, profilhoehe;
  std::optional<AnschlussAn> anschlussAn;
  // Firma, Untersucher, Grund, Kodiersystem, Verfahren, Quelle: so wie der Inspektionssatz sie zeigt.
  nlohmann::json angaben = nlohmann::json::object();
  nlohmann::json feststellungen = nlohmann::json::array();
  std::size_t ohneStation = 0;  // Zustände ohne lesbare Station, übergangen
};

// Aus einer AbwassertechnischeAnlage: ein Knoten oder eine Haltung/Anschlussleitung (anderes: nichts,
// dann nennt `sonst` die Art für die Warnung).
struct Anlage {
  std::optional<KnotenSatz> knoten;
  std::optional<HaltungSatz> haltung;
  std::string sonst;
};
Anlage anlageLesen(const XmlElement& anlage);

// Eine InspizierteAbwassertechnischeAnlage: Inspektion einer Haltung, Anschlussleitung oder eines
// Schachts; nichts bei anderem (etwa Bauwerken), dann nennt `sonst` die Art.
struct Inspektion {
  std::optional<InspektionSatz> satz;
  std::string sonst;
};
Inspektion inspektionLesen(const XmlElement& anlage);

// Ein Auftrag der Zustandsdaten: was seine Inspektionen über Firma und Kodiersystem wissen.
struct AuftragSatz {
  std::string kennung;
  nlohmann::json angaben = nlohmann::json::object();
};
AuftragSatz auftragLesen(const XmlElement& auftrag);

FilmSatz filmLesen(const XmlElement& film);

// Framenummer eines Timecodes HHMMSSFF bei `fps` Bildern je Sekunde.
std::optional<std::int64_t> timecodeFrame(std::string_view timecode, double fps);

// Sekunden im Film zur Framenummer eines Timecodes oder Frames: über die Offsets des Films (der
// letzte mit TcFrameNr ≤ n verschiebt auf die MPEG-Framenummer), sonst ab dem Startframe; nie unter 0.
double filmSekunden(const FilmSatz& film, std::int64_t frame);

// Zahl nach printf-Muster mit Dezimalkomma, wie Texte für Nutzer sie zeigen („%.2f“: 12,50).
std::string kommaZahl(const char* muster, double x);

// „HH:MM:SS“ zu Sekunden (abgerundet).
std::string zeitText(double sekunden);

}  // namespace vl::imp
