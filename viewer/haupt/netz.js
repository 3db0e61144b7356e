// netz.js – das eine Dreiecksnetz des Plans: Rohre, Schächte, Gebäude, Marken.
'use strict';
