// geschosse.js – Stockwerke der Gebäude.
'use strict';
