// umgebung.js – Umgebungsfotos im Plan und groß.
'use strict';
