// feststellung.hpp – eine Feststellung aus den Angaben beider Austauschformate: Text, Uhr, Klasse, Strecken.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vl::imp {

// Die Angaben einer Zustandszeile, wie ISYBAU (RZustand, KZustand) und DWA-M 150 (HZ, KZ) sie geben.
struct Befund {
  std::optional<double> lage;  // Station (Rohr) oder Tiefe (Schacht), m
  bool schacht = false;        // lage ist eine Tiefe
  std::string kode, ch1, ch2, q1Text, q2Text, kommentar, bereich;
  std::optional<double> q1, q2;
  std::optional<int> von, bis;       // Uhrlage am Umfang, wie angegeben
  std::optional<int> zustandsklasse;  // 0 … 5
  bool verbindung = false;           // an einer Rohrverbindung
  // Streckenschaden: Art „A“ Anfang, „B“/„E“ Ende, „C“ Änderung; nummer verbindet Anfang und Ende.
  std::string streckeArt, streckeNummer;
  std::string timecode, foto;                 // Timecode HHMMSSFF (ISYBAU), Name des Fotos
  std::optional<std::int64_t> frame;          // Bildnummer (ISYBAU)
  std::optional<double> sekunden;             // Zeit im Film, schon in Sekunden (DWA-M 150)
};

// Der Eintrag in `feststellungen`: station/tiefe, code, text, uhr, klasse, zustandsklasse, wert1,
// kennzeichen, einheit1/2, bereich; offen bleiben „_timecode“/„_frame“/„_sekunden“ und „_foto“ (erst
// Film und Medienordner lösen sie auf) und „_strecke“/„_streckeNr“ bis streckenZusammenfassen.
// Ohne Lage eines Rohrbefunds: null (der Zustand hat keinen Platz an der Haltung).
nlohmann::json feststellungJson(const Befund& b);

// Anfang und Ende eines Streckenschadens werden eine Feststellung mit stationBis/tiefeBis. Ein Ende
// gehört zum offenen Anfang desselben Kodes mit derselben Nummer, ohne Nummer zum letzten offenen
// Anfang desselben Kodes; ein Ende ohne Anfang bleibt als eigene Feststellung stehen. Ein Schaden über
// die ganze Länge („G“) trägt danach „_ganzeLaenge“, bis seine Inspektion ihm stationBis gibt.
void streckenZusammenfassen(nlohmann::json& feststellungen);

// Stunde 1–12 am Umfang; 0, 12, 24 … und negative Angaben landen auf dem Zifferblatt.
int uhrStunde(int h);

}  // namespace vl::imp
