// bruecke.js – die Brücke der App zur Seite: Befehle an die Shell und Basisadressen ihrer Schemata.
// Die Shell fügt dieses Skript vor jedem Skript der Seite ein, direkt nach dem Skript, das
// window.__vlBasen setzt. Fehlt die Brücke, läuft die Seite in einem gewöhnlichen Browser.
(() => {
  'use strict';
  const basen = Object.freeze(Object.assign(Object.create(null), window.__vlBasen));
  delete window.__vlBasen;
  const kanal = window.webkit.messageHandlers.vlBefehl;

  // Die Shell antwortet mit JSON-Text oder lehnt mit ihrer Meldung ab; die Seite bekommt
  // dann einen Error, dessen message genau diese Meldung ist.
  async function invoke(name, args) {
    let antwort;
    try {
      antwort = await kanal.postMessage(JSON.stringify({ name: String(name), args: args === undefined ? null : args }));
    } catch (f) {
      throw new Error(typeof f === 'string' ? f : f && f.message !== undefined ? f.message : String(f));
    }
    return antwort === undefined ? null : JSON.parse(antwort);
  }

  function basis(schema) {
    const b = basen[schema];
    if (b === undefined) throw new Error('Unbekanntes Schema: ' + schema);
    return b;
  }

  Object.defineProperty(window, '__vlBruecke', { value: Object.freeze({ invoke, basis }) });
})();
