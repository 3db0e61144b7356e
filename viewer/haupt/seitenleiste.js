// seitenleiste.js – Auswahl einer Leitung und die Seitenleiste: Leitungen, Richtung, Video, Feststellungen.
'use strict';
