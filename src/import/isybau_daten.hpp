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
  // Lage in der Ebene: Deckel, sonst Sohle, sonst irgendein Punkt des Knotens.
  const LandPunkt* lage() const {
    for (const auto* p : {&deckel, &sohle, &sonst})
      if (*p && (*p)->hatLage()) return &**p;
    return nullptr;
  }
};

// Haltung der Stammdaten.
struct HaltungSatz {
  std::string name, zulauf, ablauf, werkstoff;
  std::optional<double> sohleZulauf, sohleAblauf, laenge, profilhoehe;
  std::vector<LandPunkt> geometrie;  // Start, Zwischenpunkte, Ende der Kanten
  std::string crsLage;
};

// Film der Zustandsdaten mit seinen Zeitbezügen.
struct FilmSatz {
  std::string name;
  double fps = 25;
  std::int64_t start = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> offsets;  // (Timecode-Frame, MPEG-Frame)
  std::vector<std::string> haltungen;                          // Filmobjekte vom Typ Haltung
};

// Rohrinspektion einer Haltung; die Feststellungen schon in der Form des Projekts. Noch offen sind
// ihre Zeit („_timecode“ als HHMMSSFF oder „_frame“), weil der Film erst später im Dokument stehen
// kann, und ihr Foto („_foto“, der Name aus der XML), das erst im Medienordner gesucht wird.
struct InspektionSatz {
  std::string haltung, zulauf, ablauf, richtung, datum, werkstoff;
  std::optional<double> laenge, profilhoehe;
  nlohmann::json feststellungen = nlohmann::json::array();
  std::size_t ohneStation = 0;  // Zustände ohne lesbare Station, übergangen
};

// Aus einer AbwassertechnischeAnlage: ein Knoten oder eine Haltung (anderes: nichts).
struct Anlage {
  std::optional<KnotenSatz> knoten;
  std::optional<HaltungSatz> haltung;
  std::optional<std::string> anschlussleitung;  // Name einer Kante mit Leitung statt Haltung; nicht übernommen
};
Anlage anlageLesen(const XmlElement& anlage);

// Eine InspizierteAbwassertechnischeAnlage: Rohrinspektion einer Haltung, Schachtinspektion oder anderes.
struct Inspektion {
  std::optional<InspektionSatz> rohr;
  bool schacht = false;
  std::optional<std::string> anschlussleitung;  // Name bei Anlagentyp 2; die Inspektion wird nicht übernommen
};
Inspektion inspektionLesen(const XmlElement& anlage);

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
