// nginx.mjs – ein echtes nginx auf 127.0.0.1 als Ordovan-Server der Fenstertests, und Links darauf.
import { before, after } from 'node:test';
import { spawn } from 'node:child_process';
import { connect } from 'node:net';
import { chmodSync, copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { DEMO, arbeitsordner, bisDa, freierPort } from './fenster.mjs';

const erreichbar = (port) => new Promise((resolve) => {
  const c = connect(port, '127.0.0.1', () => { c.destroy(); resolve(true); });
  c.on('error', () => resolve(undefined));
});

// nginx mit eigener Konfiguration im Arbeitsordner: /api/vl3d/ aus www, ein Ort, der mit 403
// antwortet, Zugriffsprotokoll mit dem Range-Kopf jeder Anfrage.
export async function nginxStarten(o) {
  const www = join(o, 'www', 'api', 'vl3d');
  mkdirSync(www, { recursive: true });
  mkdirSync(join(o, 'temp'), { recursive: true });
  chmodSync(o, 0o755);  // Arbeitsprozesse laufen bei root als eigener Benutzer
  copyFileSync(DEMO, join(www, 'demo.vl3d'));
  const port = await freierPort();
  writeFileSync(join(o, 'nginx.conf'), `daemon off;
worker_processes 1;
pid ${o}/nginx.pid;
error_log ${o}/error.log warn;
events { worker_connections 256; }
http {
  log_format vl '"$uri" "$http_range" $status';
  access_log ${o}/access.log vl;
  client_body_temp_path ${o}/temp/body;
  proxy_temp_path ${o}/temp/proxy;
  fastcgi_temp_path ${o}/temp/fastcgi;
  uwsgi_temp_path ${o}/temp/uwsgi;
  scgi_temp_path ${o}/temp/scgi;
  server {
    listen 127.0.0.1:${port};
    root ${o}/www;
    location /api/vl3d/ { }
    location = /api/vl3d/abgelaufen.vl3d { return 403; }
  }
}
`);
  const kind = spawn('/usr/sbin/nginx', ['-p', o + '/', '-c', join(o, 'nginx.conf'), '-e', join(o, 'error.log')],
    { stdio: 'ignore' });
  await bisDa(() => erreichbar(port), 'nginx auf 127.0.0.1:' + port);
  return {
    adresse: (pfad) => 'http://127.0.0.1:' + port + pfad,
    protokoll: () => readFileSync(join(o, 'access.log'), 'utf8').split('\n').filter(Boolean)
      .map((z) => z.match(/^"(.*)" "(.*)" (\d+)$/).slice(1)),
    beenden: () => kind.kill('SIGTERM'),
  };
}

// Ein Link, wie das Ordovan-Portal ihn ausgibt.
export function ordovanLink(adresse, name) {
  return 'velorin://oeffnen?url=' + encodeURIComponent(adresse) + '&name=' + encodeURIComponent(name);
}

// Ein Arbeitsordner und ein nginx darin für alle Tests einer Datei; `stand.ordner` und `stand.nginx`
// gelten ab dem ersten Test und verschwinden nach dem letzten.
export function arbeitsordnerMitNginx() {
  const stand = {};
  before(async () => {
    stand.ordner = arbeitsordner();
    chmodSync(stand.ordner, 0o755);  // nginx-Arbeitsprozesse laufen bei root als eigener Benutzer
    stand.nginx = await nginxStarten(join(stand.ordner, 'nginx'));
  });
  after(() => {
    stand.nginx?.beenden();
    rmSync(stand.ordner, { recursive: true, force: true });
  });
  return stand;
}
