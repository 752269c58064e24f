// The bridge as pages meet it, run in every main-frame document before the
// page's own scripts. The shell calls this function with its settings: the
// names a page sees, the channel, the labels of the window and its web view,
// the inspector shortcut's modifiers, what one call may carry and the texts of
// the bridge's own refusals.
//
// Calls go to the script-message channel, whose reply settles the promise; a
// refusal arrives as an error or as a refusal value, and the promise is
// rejected with its text alone. A call the channel could not carry (or that
// would hold the page up while WebKit copies it) never reaches it with its
// arguments: everything a call sends is checked here first.
(settings) => {
  'use strict';
  const channel = window.webkit && window.webkit.messageHandlers &&
      window.webkit.messageHandlers[settings.channel];
  const {windowLabel, webviewLabel, refusalKey, limits, notFound, inspectorModifiers, dragAttribute} = settings;

  function reason(error) {
    return error && typeof error.message === 'string' ? error.message : String(error);
  }

  function isRefusal(answer) {
    return answer !== null && typeof answer === 'object' && typeof answer[refusalKey] === 'string' &&
        Object.keys(answer).length === 1;
  }

  // Lone surrogates become U+FFFD, as the shell's own refusals have them.
  function wellFormed(text) {
    if (!/[\ud800-\udfff]/.test(text)) return text;
    let out = '';
    for (let i = 0; i < text.length; i++) {
      const unit = text.charCodeAt(i);
      if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length &&
          (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
        out += text[i] + text[i + 1];
        i++;
      } else {
        out += unit >= 0xd800 && unit <= 0xdfff ? '\ufffd' : text[i];
      }
    }
    return out;
  }

  // A copy of the arguments in what the channel carries (null, undefined,
  // booleans, numbers, strings, arrays and plain objects) within the limits,
  // or null when they hold anything else or too much. The copy is what is
  // sent, so a getter cannot hand over something other than what was checked.
  function carried(args) {
    let values = 0;
    let units = 0;
    const refused = {};
    const text = (value) => {
      units += value.length;
      if (units > limits.textUnits) throw refused;
      return value;
    };
    const copy = (value, depth) => {
      if (++values > limits.values) throw refused;
      switch (typeof value) {
        case 'string': return text(value);
        case 'number': case 'boolean': case 'undefined': return value;
        case 'object': if (value === null) return null; break;
        default: throw refused;  // functions, symbols, big integers
      }
      if (depth >= limits.depth) throw refused;
      if (Array.isArray(value)) {
        const out = [];
        for (let i = 0, length = value.length; i < length; i++) out.push(copy(value[i], depth + 1));
        return out;
      }
      // A plain object's prototype is an Object.prototype, of this page or of
      // another frame's; dates, maps, typed arrays, nodes, windows and class
      // instances are not data the channel carries.
      const prototype = Object.getPrototypeOf(value);
      if (prototype !== null && Object.getPrototypeOf(prototype) !== null) throw refused;
      const out = {};
      for (const key of Object.keys(value)) {
        Object.defineProperty(out, text(key), {value: copy(value[key], depth + 1), enumerable: true,
                                               writable: true, configurable: true});
      }
      return out;
    };
    try {
      return {value: copy(args, 0)};
    } catch (e) {
      return null;  // too much, not data, or the page's own getter threw
    }
  }

  function call(command, args) {
    if (!channel) return Promise.reject('the desktop shell is not reachable');
    try {
      const name = typeof command === 'string' ? command : String(command);
      // No command of the shell's has a name this long.
      if (name.length > limits.nameUnits) {
        return Promise.reject(notFound.before + wellFormed(name) + notFound.after);
      }
      const checked = carried(args === undefined ? {} : args);
      // Arguments the channel cannot carry stay behind; the name alone decides the refusal.
      const message = checked ? {cmd: name, args: checked.value} : {cmd: name};
      return Promise.resolve(channel.postMessage(message)).then(
          (answer) => isRefusal(answer) ? Promise.reject(answer[refusalKey]) : answer,
          (e) => Promise.reject(reason(e)));
    } catch (e) {
      return Promise.reject(reason(e));
    }
  }

  // Calls the page does not wait for still settle; their refusals are not the page's concern.
  function callQuietly(command, args) {
    call(command, args).catch(() => {});
  }

  const listeners = new Map();
  let nextListener = 1;
  const event = Object.freeze({
    listen(name, handler) {
      const id = nextListener++;
      listeners.set(id, {name: String(name), handler});
      return call('event.listen', {event: String(name), id, window: windowLabel})
          .then(() => () => event.unlisten(id), (e) => { listeners.delete(id); return Promise.reject(e); });
    },
    unlisten(id) {
      listeners.delete(id);
      return call('event.unlisten', {id});
    },
    emit(name, payload) {
      return call('event.emit', {event: String(name), payload});
    },
  });

  const path = Object.freeze({
    sep: '/',
    delimiter: ':',
    resolveDirectory(name) { return call('path.resolve_directory', {directory: String(name)}); },
    join(...parts) { return call('path.join', {paths: parts.map(String)}); },
    normalize(p) { return call('path.normalize', {path: String(p)}); },
    dirname(p) { return call('path.dirname', {path: String(p)}); },
    basename(p) { return call('path.basename', {path: String(p)}); },
  });

  Object.defineProperty(window, settings.marker, {value: true, writable: false, configurable: false, enumerable: false});
  Object.defineProperty(window, settings.bridge, {
    value: Object.freeze({call, windowLabel, webviewLabel, event, path}),
    writable: false, configurable: false, enumerable: false,
  });

  window.print = function print() { return call('webview.print', {}); };

  // The inspector's shortcut: I with exactly the system's modifiers.
  const isInspectorShortcut = (e) => e.code === 'KeyI' &&
      !!e.ctrlKey === inspectorModifiers.ctrlKey && !!e.shiftKey === inspectorModifiers.shiftKey &&
      !!e.altKey === inspectorModifiers.altKey && !!e.metaKey === inspectorModifiers.metaKey;
  addEventListener('keydown', (e) => {
    if (!isInspectorShortcut(e)) return;
    // The shortcut is the bridge's: the web view does not act on it by itself.
    e.preventDefault();
    callQuietly('webview.toggle_inspector', {});
  }, true);

  document.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !(e.target instanceof Element) || !e.target.hasAttribute(dragAttribute)) return;
    e.preventDefault();
    e.stopPropagation();
    callQuietly('window.start_dragging', {});
  });
  document.addEventListener('dblclick', (e) => {
    if (!(e.target instanceof Element) || !e.target.hasAttribute(dragAttribute)) return;
    callQuietly('window.toggle_maximize', {});
  });
}
