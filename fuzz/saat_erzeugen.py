#!/usr/bin/env python3
"""saat_erzeugen.py – Startkorpora der Fuzz-Ziele aus echten Containern und Anfragen.

Aufruf: saat_erzeugen.py ZIELORDNER [--vl3d-pack PFAD] [--hostendung .ordovan.de]

Legt ZIELORDNER/<ziel>/ für jedes Fuzz-Ziel an. Die Container kommen von vl3d-pack
(falls angegeben), von Info-ZIP (zip, auch mit -fz für ZIP64) und von Pythons
zipfile; Anfragen und Köpfe sind die Formen, die Seite, Browser und Videoelement
schicken, dazu die Grenzfälle der Tests; Schlüssel und Signaturen schreibt minisign. Alles wird bei jedem Aufruf neu geschrieben
und ist klein, damit die Fuzzer schnell bleiben.
"""
import argparse
import hashlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import warnings
import zipfile

PROJEKT_JSON = b'{"name":"x","leitungen":[{"id":"L1","achse":[[0,0,0],[1,0,0]]}]}'


def muster(n, saat):
    return bytes((i * 131 + saat * 17 + (i >> 9)) & 0xFF for i in range(n))


def schreiben(ordner, inhalt):
    """Dateiname aus dem Inhalt, damit gleiche Saaten nur einmal vorkommen."""
    os.makedirs(ordner, exist_ok=True)
    if isinstance(inhalt, str):
        inhalt = inhalt.encode("utf-8", "surrogateescape")
    with open(os.path.join(ordner, hashlib.sha1(inhalt).hexdigest()), "wb") as f:
        f.write(inhalt)


def projektordner(wurzel):
    os.makedirs(os.path.join(wurzel, "media"), exist_ok=True)
    os.makedirs(os.path.join(wurzel, "video"), exist_ok=True)
    dateien = {
        "project.json": PROJEKT_JSON,
        "media/Schacht 12 ä.jpg": muster(300, 1),
        "media/leer.png": b"",
        "video/L1.mp4": muster(700, 2),
    }
    for name, daten in dateien.items():
        with open(os.path.join(wurzel, name), "wb") as f:
            f.write(daten)
    return sorted(dateien)


def container(ziel, vl3d_pack):
    with tempfile.TemporaryDirectory() as tmp:
        quelle = os.path.join(tmp, "projekt")
        namen = projektordner(quelle)

        def infozip(name, schalter, eingabe=None):
            aus = os.path.join(tmp, name)
            subprocess.run(["zip", "-q", "-X", *schalter, aus, *namen], cwd=quelle, check=True,
                           input=eingabe)
            with open(aus, "rb") as f:
                schreiben(ziel, f.read())

        if shutil.which("zip"):
            infozip("gespeichert.zip", ["-0"])
            infozip("zip64.zip", ["-0", "-fz"])
            infozip("kommentar.zip", ["-0", "-z"], b"Haltung 12-14\n.\n")
            infozip("deflate.zip", ["-6"])
            # Mit Ordnereinträgen („media/“, „video/“).
            aus = os.path.join(tmp, "ordner.zip")
            subprocess.run(["zip", "-q", "-X", "-0", "-r", aus, "."], cwd=quelle, check=True)
            with open(aus, "rb") as f:
                schreiben(ziel, f.read())
        else:
            print("zip fehlt: keine Saaten von Info-ZIP", file=sys.stderr)

        if vl3d_pack:
            aus = os.path.join(tmp, "gepackt.vl3d")
            subprocess.run([vl3d_pack, quelle, aus], check=True, stdout=subprocess.DEVNULL)
            with open(aus, "rb") as f:
                schreiben(ziel, f.read())

    # Pythons zipfile: ZIP64-Zusatzfelder je Eintrag, leeres Archiv, längster Kommentar.
    def py(eintraege, kommentar=b"", zip64=False):
        puffer = io.BytesIO()
        with zipfile.ZipFile(puffer, "w", zipfile.ZIP_STORED) as z:
            for name, daten in eintraege:
                info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
                with z.open(info, "w", force_zip64=zip64) as f:
                    f.write(daten)
            z.comment = kommentar
        schreiben(ziel, puffer.getvalue())

    py([])
    py([("manifest.json", b'{"format":1}'), ("project.json", PROJEKT_JSON)], zip64=True)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # der doppelte Name ist gewollt
        py([("a", b"x"), ("a", b"yy"), ("b/", b"")])
    py([("video/L1.mp4", muster(200, 3))], kommentar=b"K" * 65535)


def bereiche(ziel):
    for kopf in ["bytes=0-0", "bytes=5-", "bytes=0-99999999", "bytes=-10", "bytes=-0",
                 "bytes=10-5", "bytes=abc", "items=0-1", "Bytes=0-1", "bytes=5", "bytes=0-1,5-6",
                 "  bytes= +2 - +4 ", "bytes=+-1", "bytes=--1", "bytes=-", "bytes=4194304-",
                 "bytes=33554431-67108864", "bytes=18446744073709551615-",
                 "bytes=-18446744073709551616", "bytes=0-18446744073709551615", "bytes=1 2-3",
                 "\tbytes=7-\r\n"]:
        schreiben(ziel, kopf)


def namen(ziel):
    for text in ["manifest.json", "media%2FSchacht%2012%20%C3%A4.JPG", "a%zz%4", "%", "%4",
                 "%FF%FE", "%e2%82", "%E2%82%AC", "name+mit+plus", "%ED%A0%80", "%F4%90%80%80",
                 "%F0%9F%8E%A5video.mp4", "%C0%AF", "Stra\u00dfe/\u00fc.jpg", "%25%32%35",
                 urllib.parse.quote("fotos/Haltung 12 – Schacht ä.jpg", safe="")]:
        schreiben(ziel, text)
    schreiben(ziel, b"\xff\xfe\xc3\x28\xe0\x80\xaf\xf8\x88\x80\x80\x80")


KLEIN = ["manifest.json", "project.json", "doppelt.bmp", "media/Schacht 12 ä.JPG", "leer.json",
         "ordner/", "doku/bericht.pdf", "name mit %41 und +.png", "video/L1.mp4", "ohne", "x.GIF"]


def anfragen(ziel):
    def a(projekt, methode, pfad, *koepfe):
        text = f"{projekt}{methode} {pfad}"
        for k in koepfe:
            text += "\n" + k
        schreiben(ziel, text)

    def e(name):
        return "/e/" + urllib.parse.quote(name, safe="")

    for name in KLEIN:
        a(0, "GET", e(name))
        a(1, "HEAD", e(name), "Range: bytes=0-")
        a(2, "GET", e(name), "Range: bytes=1-3")
        a(4, "GET", e(name), "Accept: */*", "Range: bytes=-2")
    a(0, "GET", "/index")
    a(0, "HEAD", "/index")
    a(0, "OPTIONS", "/irgendwo")
    a(0, "GET", "/e/fehl%FFname.webp")
    a(0, "GET", "/e/Manifest.json")
    a(0, "GET", "/m/foto-1")
    a(0, "GET", "")
    a(0, "POST", e("x.GIF"), "Host: 127.0.0.1", "Range: bytes=0-0,2-3")
    a(0, "GET", e("ohne"), "Range: items=0-1")
    a(0, "GET", e("ohne"), "range: bytes=5", "Range: bytes=0-0")
    a(0, "GET", e("leer.json"), "Range: bytes=0-0")
    a(3, "GET", e("doppelt.bmp"), "RANGE: bytes=2-")
    a(4, "GET", e("kaputt.jpg"))
    a(4, "GET", e("riesig.mp4"), "Range: bytes=-1")
    a(4, "HEAD", e("riesig.mp4"), "Range: bytes=-1")
    a(4, "HEAD", e("riesig.mp4"), "Range: bytes=18446744073709551600-")
    a(4, "HEAD", e("kaputt.jpg"))
    a(4, "GET", "/index")
    a(5, "GET", e("video/gross.mp4"))
    a(5, "HEAD", e("video/gross.mp4"))
    a(5, "GET", e("video/gross.mp4"), "Range: bytes=67108860-")
    a(5, "GET", e("video/gross.mp4"), "Range: bytes=-10")
    a(5, "HEAD", e("video/gross.mp4"), "Range: bytes=0-")
    a(5, "HEAD", e("video/gross.mp4"), "Range: bytes=0-99999999")
    a(6, "GET", "/index")
    a(7, "GET", "/index")
    # Prüfsummen: ganze Einträge, Bereiche ohne Fenster, kaputte Köpfe, HEAD
    s = lambda name: "/sha256/" + urllib.parse.quote(name, safe="")
    a(0, "GET", s(KLEIN[0]))
    a(2, "GET", s(KLEIN[0]), "Range: bytes=1-3")
    a(0, "GET", s("leer.json"))
    a(4, "GET", s("kaputt.jpg"))
    a(4, "HEAD", s("riesig.mp4"), "Range: bytes=-1")
    a(5, "GET", s("video/gross.mp4"), "Range: bytes=0-40000000")
    a(5, "HEAD", s("video/gross.mp4"))
    schreiben(ziel, b"0GET /e/ohne\nRange: bytes=\xff0-1")


def links(ziel, endung):
    host = "daten" + endung

    def link(adresse, name=None):
        text = "velorin://oeffnen?url=" + urllib.parse.quote_plus(adresse)
        if name is not None:
            text += "&name=" + urllib.parse.quote_plus(name)
        return text

    for adresse in [f"https://{host}/api/vl3d/p1.vl3d", f"https://{host}:8443/api/vl3d/p1.vl3d?t=abc",
                    "http://localhost/api/vl3d/p1.vl3d", "http://127.0.0.1:8080/api/vl3d/p1.vl3d",
                    f"https://{host.upper()}/api/vl3d/a/../p1.vl3d", f"https://nutzer@{host}/api/vl3d/p.vl3d",
                    f"http://{host}/api/vl3d/p1.vl3d", f"https://{host}/api/x/p1.vl3d",
                    f"https://{host}/api/vl3d/../x", f"https://{endung[1:]}/api/vl3d/p.vl3d",
                    f"https://boese{endung}.example/api/vl3d/p.vl3d", "https://[::1]/api/vl3d/p.vl3d",
                    "file:///api/vl3d/p.vl3d", f"https://{host}/api/vl3d/Haltung 12 ä.vl3d"]:
        schreiben(ziel, link(adresse, "Haltung 12"))
        schreiben(ziel, adresse)
    schreiben(ziel, link(f"https://{host}/api/vl3d/p1.vl3d"))
    schreiben(ziel, link(f"https://{host}/api/vl3d/p1.vl3d", "\u00a0 "))
    schreiben(ziel, "velorin://oeffnen?name=x&url=&url=" + urllib.parse.quote_plus(f"https://{host}/api/vl3d/p"))
    schreiben(ziel, "velorin://OEFFNEN/?url=http%3A%2F%2Flocalhost%2Fapi%2Fvl3d%2Fp&name=%FF+x")
    schreiben(ziel, "velorin:oeffnen?url=x")
    schreiben(ziel, "url=a+b%2&name=%zz&&=")


def updates(ziel):
    """Manifeste in beiden Formen, kaputte Felder und Versionspaare."""
    for m in [
        '{"version":"0.19.0","notes":"Neu","pub_date":"2026-11-24T23:30:00-02:00","url":"https://x/a","signature":"U0lH"}',
        '{"name":"v1.0.0-rc.1+b5","platforms":{"linux-x86_64":{"url":"l","signature":"s"}}}',
        '{"version":"1.2.3-alpha.beta.11","platforms":{"windows-x86_64":{"url":"w","signature":"s"}}}',
        '{"version":"01.2.3","url":"u","signature":"s"}',
        "0.18.0-beta.2\n0.18.0-beta.11",
        "1.0.0+x\nv1.0.0",
    ]:
        schreiben(ziel, m)


def minisign_dateien(ziel_signatur, ziel_schluessel):
    """Schlüssel und Signaturen vom echten minisign, mit einem Wegwerfschlüssel: der geheime
    Schlüssel entsteht im temporären Ordner und verschwindet mit ihm."""
    os.makedirs(ziel_signatur, exist_ok=True)
    os.makedirs(ziel_schluessel, exist_ok=True)
    if not shutil.which("minisign"):
        print("minisign fehlt: keine Saaten für Signaturen und Schlüssel", file=sys.stderr)
        return
    with tempfile.TemporaryDirectory() as tmp:
        pub, sec, datei = (os.path.join(tmp, n) for n in ("k.pub", "k.sec", "velorin-viewer"))
        subprocess.run(["minisign", "-G", "-W", "-p", pub, "-s", sec], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        with open(datei, "wb") as f:
            f.write(muster(2000, 9))
        with open(pub, "rb") as f:
            schluessel = f.read()
        signaturen = []
        for schalter in ([], ["-l"], ["-t", "Velorin Viewer 0.19.0"]):
            aus = os.path.join(tmp, "sig")
            subprocess.run(["minisign", "-S", *schalter, "-s", sec, "-m", datei, "-x", aus], check=True,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
            with open(aus, "rb") as f:
                signaturen.append(f.read())
    for ziel, texte in ((ziel_schluessel, [schluessel]), (ziel_signatur, signaturen)):
        for t in texte:
            schreiben(ziel, t)
            schreiben(ziel, t.replace(b"\n", b"\r\n"))
            schreiben(ziel, t.rstrip(b"\n") + b"\n\n\n")
            schreiben(ziel, t.rstrip(b"\n"))
    # Als Hülle, so wie Einstellung und Manifest sie tragen.
    import base64
    schreiben(ziel_schluessel, base64.b64encode(schluessel))
    schreiben(ziel_signatur, base64.b64encode(signaturen[0]))


def isybau(ziel):
    """Kleine ISYBAU-Dokumente: Stammdaten, Zustandsdaten mit Film, 2017, ISO-8859-1, fremde Wurzel."""
    ns13 = "http://www.ofd-hannover.la/Identifikation"
    ns17 = "http://www.bfr-abwasser.de"

    def dok(ns, inhalt, kodierung="UTF-8"):
        return (f'<?xml version="1.0" encoding="{kodierung}"?>\n<Identifikation xmlns="{ns}"><Version>2013-02'
                f'</Version><Datenkollektive>{inhalt}</Datenkollektive></Identifikation>\n')

    punkt = ('<Punkt><Rechtswert>32512345.1</Rechtswert><Hochwert>5700100.2</Hochwert><Punkthoehe>100.5'
             '</Punkthoehe><PunktattributAbwasser>DMP</PunktattributAbwasser></Punkt>')
    stamm = ('<Stammdatenkollektiv><AbwassertechnischeAnlage><Objektbezeichnung>S1</Objektbezeichnung>'
             '<Knoten><Schacht><Schachttiefe>2.5</Schachttiefe></Schacht></Knoten><Geometrie><Geometriedaten>'
             f'<Knoten>{punkt}</Knoten></Geometriedaten></Geometrie></AbwassertechnischeAnlage>'
             '<AbwassertechnischeAnlage><Objektbezeichnung>H1</Objektbezeichnung><Kante><KnotenZulauf>S1'
             '</KnotenZulauf><KnotenAblauf>S2</KnotenAblauf><Material>B</Material><Profil><Profilhoehe>300'
             '</Profilhoehe></Profil><Haltung/></Kante><Geometrie><Geometriedaten><Kanten><Kante>'
             f'{punkt.replace("Punkt>", "Start>")}{punkt.replace("Punkt>", "Ende>")}</Kante></Kanten>'
             '</Geometriedaten></Geometrie></AbwassertechnischeAnlage></Stammdatenkollektiv>')
    zustand = ('<Zustandsdatenkollektiv><InspizierteAbwassertechnischeAnlage><Objektbezeichnung>H1'
               '</Objektbezeichnung><Anlagentyp>1</Anlagentyp><OptischeInspektion><Inspektionsdatum>2024-01-02'
               '</Inspektionsdatum><Rohrleitung><Inspektionsrichtung>U</Inspektionsrichtung><Inspektionslaenge>'
               '30.5</Inspektionslaenge><Inspektionsdaten><RZustand><Station>5.5</Station><Timecode>00001512'
               '</Timecode><InspektionsKode>BAB</InspektionsKode><Charakterisierung1>B</Charakterisierung1>'
               '<Quantifizierung1Numerisch>2</Quantifizierung1Numerisch><PositionVon>0</PositionVon>'
               '<PositionBis>6</PositionBis><Fotodatei>b.jpg</Fotodatei><Kommentar>Riss</Kommentar>'
               '<Klassifizierung><Dichtheit><SKDvAuto>2</SKDvAuto><SKDeAuto>1</SKDeAuto></Dichtheit>'
               '</Klassifizierung></RZustand><RZustand><Station>9</Station><Frame>300</Frame>'
               '<InspektionsKode>AED</InspektionsKode><Charakterisierung1>STZ</Charakterisierung1></RZustand>'
               '</Inspektionsdaten></Rohrleitung></OptischeInspektion></InspizierteAbwassertechnischeAnlage>'
               '<Filme><Film><Filmname>H1.mpg</Filmname><Frame><fps>25</fps><Start>10</Start></Frame><Offsets>'
               '<Offset><TcFrameNr>250</TcFrameNr><MPEGFrameNr>0</MPEGFrameNr></Offset></Offsets><FilmObjekte>'
               '<FilmObjekt><Objektbezeichnung>H1</Objektbezeichnung><Typ>1</Typ></FilmObjekt></FilmObjekte>'
               '</Film></Filme></Zustandsdatenkollektiv>')
    schreiben(ziel, dok(ns13, stamm))
    schreiben(ziel, dok(ns13, zustand))
    schreiben(ziel, dok(ns17, stamm + zustand))
    schreiben(ziel, dok(ns13, stamm.replace("S1", "M\u00fchle"), "ISO-8859-1").encode("latin-1"))
    schreiben(ziel, '<?xml version="1.0"?><Projekt xmlns="http://example.org/"/>')


def dwa(ziel):
    """Kleine DWA-M-150-Dokumente: Knoten mit Schachtinspektion, Haltung mit zwei Inspektionen und
    Streckenschaden, Komma und Punkt, beide Datumsformen, ISO-8859-1, ein Kopf ohne Fassung."""
    def dok(inhalt, kodierung="UTF-8", kopf="<FD><FD001>04-2010</FD001><FD002>D</FD002></FD>"):
        return f'<?xml version="1.0" encoding="{kodierung}"?>\n<DATA>{kopf}{inhalt}</DATA>\n'

    def gp(r, h, z, ost=False):
        felder = ("GP005", "GP006") if ost else ("GP003", "GP004")
        return f"<GP><{felder[0]}>{r}</{felder[0]}><{felder[1]}>{h}</{felder[1]}><GP007>{z}</GP007></GP>"

    kg = ("<KG><KG001>S1</KG001><KG305>S</KG305><KG211>2,50</KG211><KG308>1000</KG308>"
          f"<GO><GO002>D</GO002>{gp('3512345,10', '5700100,20', '100,50')}</GO>"
          "<KI><KI104>01.02.2023</KI104><KZ><KZ001>1,20</KZ001><KZ002>DAB</KZ002><KZ008>00:00:42</KZ008>"
          "<KZ009>s1.jpg</KZ009><KZ013>C</KZ013><KZ206>2</KZ206></KZ></KI></KG>"
          "<KG><KG001>S2</KG001><KG201>3512375.1</KG201><KG202>5700100.2</KG202><KG204>100.3</KG204></KG>")
    hz = ("<HZ><HZ001>0,0</HZ001><HZ002>BCD</HZ002></HZ>"
          "<HZ><HZ001>4,5</HZ001><HZ002>BBA</HZ002><HZ005>A01</HZ005><HZ006>3</HZ006><HZ208>1</HZ208></HZ>"
          "<HZ><HZ001>8.5</HZ001><HZ002>BAB</HZ002><HZ003>2</HZ003><HZ011>J</HZ011><HZ008>65</HZ008></HZ>"
          "<HZ><HZ001>9,0</HZ001><HZ002>BBA</HZ002><HZ005>B01</HZ005></HZ>"
          "<HZ><HZ001>30,0</HZ001><HZ002>BCE</HZ002></HZ>")
    hg = ("<HG><HG001>H1</HG001><HG003>S1</HG003><HG004>S2</HG004><HG304>STZ</HG304><HG307>300</HG307>"
          f"<GO><GO002>H</GO002>{gp('3512345,1', '5700100,2', '98,0')}{gp('3512375.1', '5700100.2', '97.7', True)}</GO>"
          f"<HI><HI101>I</HI101><HI104>2024-03-05</HI104><HI116>h1.mpg</HI116>{hz}</HI>"
          f"<HI><HI101>G</HI101><HI102>U</HI102><HI104>12.06.2019</HI104>{hz}</HI></HG>")
    schreiben(ziel, dok(kg + hg))
    schreiben(ziel, dok(hg))
    schreiben(ziel, dok((kg + hg).replace("S1", "M\u00fchle"), "ISO-8859-1").encode("latin-1"))
    schreiben(ziel, dok(hg, kopf="<FD><FD002>D</FD002></FD>"))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("ziel")
    p.add_argument("--vl3d-pack")
    p.add_argument("--hostendung", default=".ordovan.de")
    a = p.parse_args()
    for ordner, erzeugen in [("verzeichnis_fuzz", lambda z: container(z, a.vl3d_pack)),
                             ("bereich_fuzz", bereiche), ("prozent_fuzz", namen),
                             ("lesedienst_fuzz", anfragen),
                             ("link_fuzz", lambda z: links(z, a.hostendung)),
                             ("update_fuzz", updates), ("isybau_fuzz", isybau),
                             ("dwa_fuzz", dwa)]:
        z = os.path.join(a.ziel, ordner)
        shutil.rmtree(z, ignore_errors=True)
        erzeugen(z)
    ziele = [os.path.join(a.ziel, o) for o in ("signatur_fuzz", "schluessel_fuzz")]
    for z in ziele:
        shutil.rmtree(z, ignore_errors=True)
    minisign_dateien(*ziele)


if __name__ == "__main__":
    main()
