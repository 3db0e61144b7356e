// schaeden.js – Schadensmodus: Klassen, Filter, Fotos im Plan.
'use strict';
