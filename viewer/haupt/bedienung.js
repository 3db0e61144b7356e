// bedienung.js – Zeiger, Gesten und Rad über dem Plan, Antippen und Ortsbestimmung.
'use strict';
