// plan.js – Zeichnen des Plans mit WebGL 1: Kamera, Matrizen, Bild auf Anforderung.
'use strict';
