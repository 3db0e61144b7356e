// leiste.js – Ansichtseinstellungen ANS und die Werkzeugleiste über dem Plan.
'use strict';
