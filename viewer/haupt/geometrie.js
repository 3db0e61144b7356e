// geometrie.js – Stationen auf der Achse, geglättete Bahn, Rahmen, Farben.
'use strict';
