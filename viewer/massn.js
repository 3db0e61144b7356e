// massn.js – Sanierungsmaßnahmen und ihre Darstellung.
'use strict';
