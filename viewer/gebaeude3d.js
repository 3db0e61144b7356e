// gebaeude3d.js – amtliche 3D-Gebäude der Umgebung.
'use strict';
