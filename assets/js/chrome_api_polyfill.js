// A small stand-in for the chrome.* extension API, for content scripts and extension popups.
// Content scripts get it in their extension's own isolated world, where the page cannot see it;
// the browser names that extension through window.__zodaSelectExtension(id, baseUrl). Each
// extension keeps its own chrome.storage.local for the life of the page.
(function () {
  if (window.__zodaChromePolyfill) return;

  var state = { current: null, extensions: {} };

  function popupExtension() {
    // A popup page is a file inside its extension's folder: .../extensions/<id>/...
    var match = /^(file:\/\/.*\/extensions\/([^\/]+)\/)/.exec(String(location.href));
    return match ? { id: decodeURIComponent(match[2]), base: match[1] } : null;
  }

  function extension() {
    if (!state.current) {
      var found = popupExtension();
      state.current = found ? found.id : '';
      if (found) state.extensions[found.id] = { base: found.base, items: {} };
    }
    var id = state.current;
    if (!state.extensions[id]) state.extensions[id] = { base: '', items: {} };
    return state.extensions[id];
  }

  function copy(value) {
    return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
  }

  function later(callback, value) {
    if (typeof callback === 'function') setTimeout(function () { callback(value); }, 0);
  }

  function makeArea(owner) {
    function items() { return owner().items; }
    return {
      get: function (keys, callback) {
        if (typeof keys === 'function') { callback = keys; keys = null; }
        var all = items();
        var result = {};
        if (keys === null || keys === undefined) {
          Object.keys(all).forEach(function (k) { result[k] = copy(all[k]); });
        } else if (typeof keys === 'string') {
          if (keys in all) result[keys] = copy(all[keys]);
        } else if (Array.isArray(keys)) {
          keys.forEach(function (k) { if (k in all) result[k] = copy(all[k]); });
        } else if (typeof keys === 'object') {
          Object.keys(keys).forEach(function (k) {
            result[k] = k in all ? copy(all[k]) : copy(keys[k]);
          });
        }
        later(callback, result);
        return Promise.resolve(result);
      },
      set: function (values, callback) {
        var all = items();
        Object.keys(values || {}).forEach(function (k) { all[k] = copy(values[k]); });
        later(callback);
        return Promise.resolve();
      },
      remove: function (keys, callback) {
        var all = items();
        (Array.isArray(keys) ? keys : [keys]).forEach(function (k) { delete all[k]; });
        later(callback);
        return Promise.resolve();
      },
      clear: function (callback) {
        var all = items();
        Object.keys(all).forEach(function (k) { delete all[k]; });
        later(callback);
        return Promise.resolve();
      }
    };
  }

  // Calls made while an extension's scripts run are bound to that extension.
  function bound() {
    var owner = extension();
    return function () { return owner; };
  }

  var listeners = [];
  var chromeApi = {
    runtime: {
      get id() { return state.current || (popupExtension() || {}).id || ''; },
      getURL: function (path) {
        var base = extension().base;
        return base + String(path || '').replace(/^\/+/, '');
      },
      sendMessage: function () {
        var callback = arguments[arguments.length - 1];
        later(typeof callback === 'function' ? callback : null, undefined);
        return Promise.resolve(undefined);
      },
      onMessage: {
        addListener: function (listener) { listeners.push(listener); },
        removeListener: function (listener) {
          var i = listeners.indexOf(listener);
          if (i >= 0) listeners.splice(i, 1);
        },
        hasListener: function (listener) { return listeners.indexOf(listener) >= 0; }
      },
      getManifest: function () { return {}; },
      lastError: undefined
    },
    storage: {
      get local() { return makeArea(bound()); },
      onChanged: { addListener: function () {}, removeListener: function () {} }
    }
  };

  window.__zodaSelectExtension = function (id, base) {
    state.current = String(id);
    var entry = state.extensions[state.current];
    if (!entry) state.extensions[state.current] = { base: String(base || ''), items: {} };
    else if (base) entry.base = String(base);
  };
  window.__zodaChromePolyfill = true;

  if (!window.chrome) window.chrome = {};
  if (!window.chrome.runtime || !window.chrome.runtime.getURL) window.chrome.runtime = chromeApi.runtime;
  if (!window.chrome.storage) {
    Object.defineProperty(window.chrome, 'storage', { value: chromeApi.storage, configurable: true });
  }
})();
