// isybau_beispiel.hpp – kleine ISYBAU-Dokumente für die Tests, Satz für Satz nach dem Schema gebaut.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "verzeichnis.hpp"

namespace vl::test {

// Builds ISYBAU XML as strings, from the inside out: the builders for points, objects, states and
// films return fragments, and dokument wraps them in the frame with header and collectives. The
// caller joins fragments of one kind before passing them on. Arguments go in as they stand, so
// they must already be valid XML text, and links such as KnotenZulauf hold plain object names.
// Separately, latin1 recodes a text, and eintragText reads an entry back from a converted project
// file.
inline const std::string kNs2013 = "http://www.ofd-hannover.la/Identifikation";
inline const std::string kNs2017 = "http://www.bfr-abwasser.de";

// Coordinates go through std::to_string and so carry six decimals, 1.5 becoming 1.500000. The
// height is text and is written unchanged; if it is empty, the Punkthoehe element is left out, not
// written empty.
inline std::string punkt(const std::string& tag, double r, double h, const std::string& z, const std::string& attr) {
  return "<" + tag + "><Rechtswert>" + std::to_string(r) + "</Rechtswert><Hochwert>" + std::to_string(h) +
         "</Hochwert>" + (z.empty() ? "" : "<Punkthoehe>" + z + "</Punkthoehe>") + "<PunktattributAbwasser>" + attr +
         "</PunktattributAbwasser></" + tag + ">";
}

// Schacht mit Deckel (DMP) und wahlweise Sohlpunkt (SMP) und Schachttiefe.
inline std::string schacht(const std::string& name, double r, double h, const std::string& deckel,
                           const std::string& smp = "", const std::string& tiefe = "", const std::string& masse = "") {
  std::string s = "<AbwassertechnischeAnlage><Objektbezeichnung>" + name +
                  "</Objektbezeichnung><Objektart>2</Objektart><Knoten><KnotenTyp>0</KnotenTyp><Schacht>";
  if (!tiefe.empty()) s += "<Schachttiefe>" + tiefe + "</Schachttiefe>";
  // masse is ready-made XML placed inside Schacht after Schachttiefe. The DMP point is written
  // even if deckel is empty, then without Punkthoehe.
  s += masse + "</Schacht></Knoten><Geometrie><Geometriedaten><Knoten>" + punkt("Punkt", r, h, deckel, "DMP");
  if (!smp.empty()) s += punkt("Punkt", r, h, smp, "SMP");
  return s + "</Knoten></Geometriedaten><CRSLage>ETRS89/UTM32</CRSLage></Geometrie></AbwassertechnischeAnlage>";
}

// Haltung mit Sohlhöhen; `kanten` ist die Kantengeometrie (leer: keine).
inline std::string haltung(const std::string& name, const std::string& zu, const std::string& ab,
                           const std::string& sohleZu, const std::string& sohleAb, const std::string& material,
                           const std::string& profilhoehe, const std::string& kanten) {
  std::string s = "<AbwassertechnischeAnlage><Objektbezeichnung>" + name +
                  "</Objektbezeichnung><Objektart>1</Objektart><Kante><KantenTyp>0</KantenTyp><KnotenZulauf>" + zu +
                  "</KnotenZulauf><KnotenZulaufTyp>0</KnotenZulaufTyp><KnotenAblauf>" + ab +
                  "</KnotenAblauf><KnotenAblaufTyp>0</KnotenAblaufTyp>";
  // An empty height drops its element, so a test can set one end and leave the other out.
  if (!sohleZu.empty()) s += "<SohlhoeheZulauf>" + sohleZu + "</SohlhoeheZulauf>";
  if (!sohleAb.empty()) s += "<SohlhoeheAblauf>" + sohleAb + "</SohlhoeheAblauf>";
  s += "<Material>" + material + "</Material><Profil><SonderprofilVorhanden>false</SonderprofilVorhanden>"
       "<Profilart>0</Profilart><Profilhoehe>" + profilhoehe + "</Profilhoehe></Profil><Haltung/></Kante>";
  if (!kanten.empty()) s += "<Geometrie><Geometriedaten><Kanten>" + kanten + "</Kanten></Geometriedaten></Geometrie>";
  return s + "</AbwassertechnischeAnlage>";
}

// Ein RZustand aus seinen Kindelementen in Schemareihenfolge.
inline std::string zustand(const std::string& station, const std::string& zeit, const std::string& kode,
                           const std::string& rest) {
  // zeit and rest are finished elements, not bare values, and either may be empty. Station is
  // written even when its text is empty.
  return "<RZustand><Station>" + station + "</Station>" + zeit + "<InspektionsKode>" + kode + "</InspektionsKode>" +
         rest + "</RZustand>";
}

// zustaende takes joined results of zustand. The Auftragskennung is fixed at 1, the same value
// film writes, so inspection and film agree in it.
inline std::string inspektion(const std::string& haltung, const std::string& richtung, const std::string& laenge,
                              const std::string& zu, const std::string& ab, const std::string& zustaende,
                              const std::string& datum = "2024-04-02") {
  return "<InspizierteAbwassertechnischeAnlage><Objektbezeichnung>" + haltung +
         "</Objektbezeichnung><Anlagentyp>1</Anlagentyp><OptischeInspektion><Auftragskennung>1</Auftragskennung>"
         "<Inspektionsdatum>" + datum + "</Inspektionsdatum><Rohrleitung><Rohrleitungstyp>1</Rohrleitungstyp>"
         "<Inspektionsrichtung>" + richtung + "</Inspektionsrichtung><Inspektionslaenge>" + laenge +
         "</Inspektionslaenge><RGrunddaten><KnotenZulauf>" + zu + "</KnotenZulauf><KnotenZulaufTyp>0</KnotenZulaufTyp>"
         "<KnotenAblauf>" + ab + "</KnotenAblauf><KnotenAblaufTyp>0</KnotenAblaufTyp></RGrunddaten><Inspektionsdaten>" +
         zustaende + "</Inspektionsdaten></Rohrleitung></OptischeInspektion></InspizierteAbwassertechnischeAnlage>";
}

// Ein KZustand: Tiefe (VertikaleLage), Zeit, Kode, Rest in Schemareihenfolge.
inline std::string knotenZustand(const std::string& tiefe, const std::string& zeit, const std::string& kode,
                                 const std::string& rest) {
  // Unlike Station in zustand, the depth element is omitted when tiefe is empty, which gives a
  // state without a position.
  return "<KZustand>" + (tiefe.empty() ? "" : "<VertikaleLage>" + tiefe + "</VertikaleLage>") + zeit +
         "<InspektionsKode>" + kode + "</InspektionsKode>" + rest + "</KZustand>";
}

// Counterpart of inspektion for a shaft: the states sit under Knoten instead of Rohrleitung, so
// zustaende takes results of knotenZustand. The date has no default here.
inline std::string schachtInspektionMit(const std::string& schacht, const std::string& datum,
                                        const std::string& zustaende) {
  return "<InspizierteAbwassertechnischeAnlage><Objektbezeichnung>" + schacht +
         "</Objektbezeichnung><Anlagentyp>3</Anlagentyp><OptischeInspektion><Auftragskennung>1</Auftragskennung>"
         "<Inspektionsdatum>" + datum + "</Inspektionsdatum><Knoten><Inspektionsdaten>" + zustaende +
         "</Inspektionsdaten></Knoten></OptischeInspektion></InspizierteAbwassertechnischeAnlage>";
}

// Ein Knoten, der kein Schacht ist (Anschlusspunkt), mit einem Lagepunkt.
inline std::string anschlusspunkt(const std::string& name, double r, double h) {
  // The empty height makes punkt leave out Punkthoehe, so this node has a position but no
  // elevation.
  return "<AbwassertechnischeAnlage><Objektbezeichnung>" + name +
         "</Objektbezeichnung><Objektart>2</Objektart><Knoten><KnotenTyp>1</KnotenTyp><Anschlusspunkt/></Knoten>"
         "<Geometrie><Geometriedaten><Knoten>" + punkt("Punkt", r, h, "", "AP") +
         "</Knoten></Geometriedaten></Geometrie></AbwassertechnischeAnlage>";
}

// A minimal shaft inspection: no Inspektionsdatum and a single state DAB without depth or time.
// Use schachtInspektionMit where date or states matter.
inline std::string schachtInspektion(const std::string& schacht) {
  return "<InspizierteAbwassertechnischeAnlage><Objektbezeichnung>" + schacht +
         "</Objektbezeichnung><Anlagentyp>3</Anlagentyp><OptischeInspektion><Auftragskennung>1</Auftragskennung>"
         "<Knoten><Inspektionsdaten><KZustand><InspektionsKode>DAB</InspektionsKode></KZustand></Inspektionsdaten>"
         "</Knoten></OptischeInspektion></InspizierteAbwassertechnischeAnlage>";
}

// Ein Film für ein Objekt; Typ wie Anlagentyp (1 Haltung, 3 Schacht), wahlweise mit Inspektionsrichtung.
inline std::string film(const std::string& name, const std::string& frame, const std::string& offsets,
                        const std::string& objekt, const std::string& typ = "1", const std::string& richtung = "") {
  // frame goes in as finished XML, whereas offsets is just the content and gets its Offsets
  // element here.
  return "<Film><Filmname>" + name + "</Filmname><Auftragskennung>1</Auftragskennung>"
         "<Videoablagereferenz>DVD 1</Videoablagereferenz>" + frame +
         (offsets.empty() ? "" : "<Offsets>" + offsets + "</Offsets>") +
         "<FilmObjekte><FilmObjekt><Objektbezeichnung>" + objekt + "</Objektbezeichnung><Typ>" + typ + "</Typ>" +
         (richtung.empty() ? "" : "<Inspektionsrichtung>" + richtung + "</Inspektionsrichtung>") +
         "</FilmObjekt></FilmObjekte></Film>";
}

// Das ganze Dokument; `stamm` und `zustand` sind die Inhalte der Kollektive (leer: keins).
inline std::string dokument(const std::string& ns, const std::string& version, const std::string& encoding,
                            const std::string& liegenschaft, const std::string& stamm, const std::string& zustand,
                            const std::string& filme = "") {
  // encoding is merely declared here; the bytes stay as passed. For an ISO-8859-1 document the
  // caller runs the result through latin1 as well.
  std::string s = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<Identifikation xmlns=\"" + ns +
                  "\">\n<Version>" + version + "</Version>\n<Admindaten><Liegenschaft><Liegenschaftsnummer>1"
                  "</Liegenschaftsnummer><Liegenschaftsbezeichnung>" + liegenschaft +
                  "</Liegenschaftsbezeichnung></Liegenschaft><Geometrie><CRSHoehe>DHHN2016</CRSHoehe></Geometrie>"
                  "</Admindaten>\n<Datenkollektive><Datenstatus>1</Datenstatus><Erstellungsdatum>2024-05-01"
                  "</Erstellungsdatum><Kennungen><Kollektiv><Kennung>K1</Kennung><Kollektivart>1</Kollektivart>"
                  "</Kollektiv></Kennungen>\n";
  // K1 is the Kennung announced under Kennungen above; both collectives refer to it.
  if (!stamm.empty()) s += "<Stammdatenkollektiv><Kennung>K1</Kennung>\n" + stamm + "\n</Stammdatenkollektiv>\n";
  // Films sit inside this collective, so it is written for films alone too, even when zustand is
  // empty.
  if (!zustand.empty() || !filme.empty())
    s += "<Zustandsdatenkollektiv><Kennung>K1</Kennung>\n" + zustand + "\n" +
         (filme.empty() ? "" : "<Filme>" + filme + "</Filme>") + "\n</Zustandsdatenkollektiv>\n";
  return s + "</Datenkollektive>\n</Identifikation>\n";
}

// UTF-8 nach ISO-8859-1 (nur Zeichen bis U+00FF kommen in den Beispielen vor).
inline std::string latin1(const std::string& utf8) {
  std::string aus;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the ASCII test below.
    const auto c = static_cast<unsigned char>(utf8[i]);
    // A two-byte character is rebuilt from the low five bits of the first byte and the low six of
    // the second: ü is C3 BC, so 3 shifted left by 6 gives C0, and adding 3C gives FC. The ++i
    // consumes the second byte. Bytes of longer sequences match neither branch and are dropped.
    if (c < 0x80) aus.push_back(static_cast<char>(c));
    else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size())
      aus.push_back(static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
  }
  return aus;
}

// Der ganze Inhalt eines Eintrags einer umgewandelten Projektdatei.
inline std::string eintragText(const Verzeichnis& v, const std::string& name) {
  const Eintrag* e = v.suche(name);
  // Throwing ends the test with the entry's name instead of dereferencing null below.
  if (!e) throw std::runtime_error("fehlt: " + name);
  // Takes groesse bytes from the entry's data offset as they are stored; nothing is unpacked here.
  const auto b = v.quelle->lesen(e->bekannterDatenOffset(), e->groesse);
  if (!b) throw std::runtime_error(b.error());
  return std::string(b->begin(), b->end());
}

}  // namespace vl::test
