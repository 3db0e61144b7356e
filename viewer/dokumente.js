// dokumente.js – Berichte und Pläne (PDF).
'use strict';
