// update.js – Hinweis auf neue Versionen.
'use strict';
