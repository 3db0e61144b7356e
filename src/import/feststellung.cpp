// feststellung.cpp – Text, Uhr und Klasse einer Feststellung; Anfang und Ende von Streckenschäden verbinden.
#include "feststellung.hpp"

#include <map>
#include <vector>

#include "isybau_daten.hpp"
#include "isybau_kodes.hpp"

namespace vl::imp {

using json = nlohmann::json;

int uhrStunde(int h) {
  const int rest = ((h % 12) + 12) % 12;
  return rest == 0 ? 12 : rest;
}

namespace {

// „Durchmesser 150 mm“, wo der Kode die Menge nennt; sonst „Quantifizierung 1: 150“.
std::string mengeText(int nummer, const std::string& wert, std::string_view name, std::string_view einheit) {
  if (name.empty()) return "Quantifizierung " + std::to_string(nummer) + ": " + wert + (einheit.empty() ? "" : " " + std::string(einheit));
  return std::string(name) + " " + wert + (einheit.empty() ? "" : " " + std::string(einheit));
}

}  // namespace

json feststellungJson(const Befund& b) {
  if (!b.lage && !b.schacht) return nullptr;
  json f = json::object();
  const bool werkstoffWechsel = b.kode.starts_with("AED") && !b.ch1.empty();
  const Mengen mengen = kodeMengen(b.kode);

  // Text: Bedeutung, Charakterisierungen, Mengen, Lage am Umfang, Bereich, Verbindung, Klasse, dann der Kommentar.
  std::vector<std::string> teile;
  const auto bedeutung = kodeBedeutung(b.kode);
  teile.emplace_back(bedeutung.empty() ? b.kode : std::string(bedeutung));
  if (!b.ch1.empty() || !b.ch2.empty())
    teile.push_back("Charakterisierung " + b.ch1 + (b.ch1.empty() || b.ch2.empty() ? "" : "/") + b.ch2);
  if (b.kode.starts_with("AEC") && b.q1) {
    teile.push_back(b.q1Text + " mm");  // neue Profilhöhe, so wie die Wechselerkennung sie im Text sucht
  } else {
    if (!b.q1Text.empty()) teile.push_back(mengeText(1, b.q1Text, mengen.name1, b.q1 ? mengen.einheit1 : ""));
    if (!b.q2Text.empty()) teile.push_back(mengeText(2, b.q2Text, mengen.name2, b.q2 ? mengen.einheit2 : ""));
  }
  json uhr = nullptr;
  if (b.von) {
    const int a = uhrStunde(*b.von);
    if (b.bis && uhrStunde(*b.bis) != a) {
      uhr = json::array({a, uhrStunde(*b.bis)});
      teile.push_back(std::to_string(a) + "-" + std::to_string(uhrStunde(*b.bis)) + " Uhr");
    } else {
      uhr = json::array({a});
      teile.push_back(std::to_string(a) + " Uhr");
    }
  }
  if (!b.bereich.empty()) teile.push_back("Bereich " + schachtbereichName(b.bereich));
  if (b.verbindung) teile.emplace_back("an Verbindung");
  const auto zk = b.zustandsklasse && *b.zustandsklasse >= 0 && *b.zustandsklasse <= 5 ? b.zustandsklasse : std::nullopt;
  if (zk) teile.push_back("Zustandsklasse " + std::to_string(*zk));
  std::string text;
  for (const auto& t : teile) text += (text.empty() ? "" : ", ") + t;
  if (!b.kommentar.empty()) text += " – " + b.kommentar;
  // Der neue Werkstoff steht am Ende: die Wechselerkennung nimmt den Rest nach „Werkstoff,“.
  if (werkstoffWechsel) text += ", Werkstoff, " + werkstoffName(b.ch1);

  if (b.lage) f[b.schacht ? "tiefe" : "station"] = *b.lage;
  f["code"] = b.kode;
  f["text"] = text;
  if (!uhr.is_null()) f["uhr"] = uhr;
  if (const auto kl = schadensklasse(zk); !kl.empty()) f["klasse"] = kl;
  if (zk) f["zustandsklasse"] = *zk;
  if (b.q1) f["wert1"] = *b.q1;
  if (b.q1 && !mengen.einheit1.empty()) f["einheit1"] = mengen.einheit1;
  if (b.q2 && !mengen.einheit2.empty()) f["einheit2"] = mengen.einheit2;
  if (!b.ch1.empty()) f["kennzeichen"] = b.ch1;
  if (!b.bereich.empty()) f["bereich"] = schachtbereichName(b.bereich);
  if (!b.timecode.empty()) f["_timecode"] = b.timecode;
  else if (b.frame) f["_frame"] = *b.frame;
  else if (b.sekunden) f["_sekunden"] = *b.sekunden;
  if (!b.foto.empty()) f["_foto"] = b.foto;
  if (!b.streckeArt.empty()) {
    f["_strecke"] = b.streckeArt;
    f["_streckeNr"] = b.streckeNummer;
  }
  return f;
}

void streckenZusammenfassen(json& feststellungen) {
  std::map<std::string, std::size_t> offenNachNummer;          // Kode und Nummer → Anfang
  std::map<std::string, std::vector<std::size_t>> offenNachKode;  // Kode → Anfänge ohne Nummer
  std::vector<bool> weg(feststellungen.size(), false);
  for (std::size_t i = 0; i < feststellungen.size(); ++i) {
    json& f = feststellungen[i];
    if (!f.contains("_strecke")) continue;
    const std::string art = f["_strecke"], kode = f.value("code", "").substr(0, 3);
    // Manche Programme zählen je Kode: dieselbe Nummer kann für zwei Kodes zugleich offen sein.
    const std::string nummer = f["_streckeNr"].get<std::string>().empty() ? "" : kode + "|" + f["_streckeNr"].get<std::string>();
    if (art == "A") {
      if (!nummer.empty()) offenNachNummer[nummer] = i;
      else offenNachKode[kode].push_back(i);
    } else if (art == "B" || art == "E") {
      std::optional<std::size_t> anfang;
      if (!nummer.empty()) {
        if (const auto it = offenNachNummer.find(nummer); it != offenNachNummer.end()) {
          anfang = it->second;
          offenNachNummer.erase(it);
        }
      } else if (auto& offen = offenNachKode[kode]; !offen.empty()) {
        anfang = offen.back();
        offen.pop_back();
      }
      if (!anfang) continue;
      json& a = feststellungen[*anfang];
      const char* bis = a.contains("tiefe") ? "tiefeBis" : "stationBis";
      const char* von = a.contains("tiefe") ? "tiefe" : "station";
      if (f.contains(von)) a[bis] = f[von];
      // Foto und Filmzeit des Anfangs zählen; hat er keine, nimmt er die des Endes.
      for (const char* k : {"_foto", "_timecode", "_frame", "_sekunden"})
        if (!a.contains(k) && f.contains(k)) a[k] = f[k];
      weg[i] = true;
    }
  }
  json behalten = json::array();
  for (std::size_t i = 0; i < feststellungen.size(); ++i) {
    if (weg[i]) continue;
    // „G“: über die ganze Länge des Objekts; das Ende setzt, wer die Länge der Inspektion kennt.
    if (feststellungen[i].value("_strecke", "") == "G") feststellungen[i]["_ganzeLaenge"] = true;
    feststellungen[i].erase("_strecke");
    feststellungen[i].erase("_streckeNr");
    behalten.push_back(std::move(feststellungen[i]));
  }
  feststellungen = std::move(behalten);
}

}  // namespace vl::imp
