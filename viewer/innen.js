// innen.js – Innenansicht: virtuelles Rohr neben dem Video.
'use strict';
