// wechsel.js – Nennweiten- und Materialwechsel: Kandidaten, wirksame Wechsel, Zustand, Texte, Seitenabschnitt.
'use strict';
