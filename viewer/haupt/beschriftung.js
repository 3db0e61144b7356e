// beschriftung.js – die HTML-Beschriftungen über dem Plan, je Bild neu und ohne Überlappung.
'use strict';
