// Runs the bridge script against a stand-in page and checks what the page
// finds and what reaches the shell's channel. Usage: node bridge_script_test.js PRINT_BRIDGE_SCRIPT
'use strict';
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const vm = require('node:vm');

const printer = process.argv[2];
const scriptFor = (system, windowLabel = 'main', webviewLabel = 'main') =>
  execFileSync(printer, [system, windowLabel, webviewLabel], {encoding: 'utf8'});

class Element {
  constructor(attributes = {}) { this.attributes = attributes; }
  hasAttribute(name) { return Object.hasOwn(this.attributes, name); }
}

// A page with the shell's channel: each call is recorded and refused as the
// native side refuses it, with an Error whose message is the text.
function makePage(system) {
  const calls = [];
  const listeners = {window: {}, document: {}};
  const on = (where) => (type, fn, capture) => { (listeners[where][type] ??= []).push({fn, capture}); };
  const window = {
    webkit: {messageHandlers: {tarnwicketBridge: {postMessage(message) {
      calls.push(message);
      return Promise.reject(new Error(`refused ${message.cmd}`));
    }}}},
    addEventListener: on('window'),
    print() { throw new Error('the browser print ran'); },
  };
  const document = {addEventListener: on('document')};
  window.window = window;
  const context = vm.createContext({window, document, Element, addEventListener: window.addEventListener});
  vm.runInContext(scriptFor(system), context);
  const dispatch = (where, type, fields) => {
    const event = {defaultPrevented: false, stopped: false, ...fields,
                   preventDefault() { this.defaultPrevented = true; },
                   stopPropagation() { this.stopped = true; }};
    for (const {fn} of listeners[where][type] ?? []) fn(event);
    return event;
  };
  return {window, context, calls, dispatch};
}

const settle = () => new Promise((resolve) => setImmediate(resolve));
const key = (code, mods) => ({code, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, ...mods});

const tests = {
  async markerIsTrueAndReadOnly() {
    const {window, context} = makePage('linux');
    assert.equal(window.__TARNWICKET__, true);
    vm.runInContext('window.__TARNWICKET__ = false', context);
    assert.equal(window.__TARNWICKET__, true, 'the page overwrote the marker');
    assert.throws(() => vm.runInContext("'use strict'; window.__TARNWICKET__ = false", context));
    assert.throws(() => vm.runInContext("Object.defineProperty(window, '__TARNWICKET__', {value: 0})", context),
                  'the page redefined the marker');
  },

  async bridgeCarriesLabelsAndRejectsWithTheTextAlone() {
    const {window, calls} = makePage('linux');
    const bridge = window.__TARNWICKET_BRIDGE__;
    assert.equal(bridge.windowLabel, 'main');
    assert.equal(bridge.webviewLabel, 'main');
    await assert.rejects(bridge.call('no_such_command', {a: 1}), (reason) => reason === 'refused no_such_command');
    assert.deepEqual(JSON.parse(JSON.stringify(calls)), [{cmd: 'no_such_command', args: {a: 1}}]);
    await assert.rejects(bridge.call(42), (reason) => reason === 'refused 42', 'the name reaches the shell as text');
  },

  async modulesCallThroughTheBridge() {
    const {window, calls} = makePage('linux');
    const {event, path} = window.__TARNWICKET_BRIDGE__;
    await assert.rejects(event.listen('saved', () => {}));
    await assert.rejects(event.emit('saved', {n: 1}));
    await assert.rejects(path.resolveDirectory('home'));
    await assert.rejects(path.join('a', 'b'));
    assert.deepEqual(calls.map((c) => c.cmd), ['event.listen', 'event.emit', 'path.resolve_directory', 'path.join']);
  },

  async printIsABridgeCall() {
    const {window, calls} = makePage('linux');
    await assert.rejects(window.print(), (reason) => { assert.equal(reason, 'refused webview.print'); return true; });
    assert.deepEqual(calls.map((c) => c.cmd), ['webview.print']);
  },

  async inspectorShortcutFollowsTheSystem() {
    for (const [system, shortcut, other] of [
      ['linux', {ctrlKey: true, shiftKey: true}, {metaKey: true, altKey: true}],
      ['macos', {metaKey: true, altKey: true}, {ctrlKey: true, shiftKey: true}],
    ]) {
      const {calls, dispatch} = makePage(system);
      const pressed = dispatch('window', 'keydown', key('KeyI', shortcut));
      assert.ok(pressed.defaultPrevented, `${system}: the web view would also act on the shortcut`);
      for (const near of [key('KeyI', other), key('KeyJ', shortcut), key('KeyI', {...shortcut, altKey: true, ctrlKey: true}),
                          key('KeyI', {})])
        assert.equal(dispatch('window', 'keydown', near).defaultPrevented, false, `${system}: ${JSON.stringify(near)}`);
      await settle();
      assert.deepEqual(calls.map((c) => c.cmd), ['webview.toggle_inspector'], `${system}: calls`);
    }
  },

  async dragRegionsCallToDragAndZoom() {
    const {calls, dispatch} = makePage('linux');
    const region = new Element({'data-tarnwicket-drag-region': ''});
    const plain = new Element();
    const press = dispatch('document', 'mousedown', {button: 0, target: region});
    assert.ok(press.defaultPrevented && press.stopped, 'a press on a drag region went on to the page');
    for (const other of [{button: 0, target: plain}, {button: 2, target: region}]) {
      const e = dispatch('document', 'mousedown', other);
      assert.ok(!e.defaultPrevented && !e.stopped);
    }
    dispatch('document', 'dblclick', {button: 0, target: region});
    dispatch('document', 'dblclick', {button: 0, target: plain});
    await settle();
    assert.deepEqual(calls.map((c) => c.cmd), ['window.start_dragging', 'window.toggle_maximize']);
  },

  async withoutTheChannelCallsAreRejected() {
    const window = {addEventListener() {}};
    window.window = window;
    const context = vm.createContext({window, document: {addEventListener() {}}, Element,
                                      addEventListener() {}});
    vm.runInContext(scriptFor('linux'), context);
    await assert.rejects(window.__TARNWICKET_BRIDGE__.call('x'), (r) => typeof r === 'string');
  },
};

(async () => {
  let failed = 0;
  for (const [name, test] of Object.entries(tests)) {
    try {
      await test();
      console.log(`ok ${name}`);
    } catch (e) {
      failed += 1;
      console.log(`FAILED ${name}: ${e.message}`);
    }
  }
  console.log(`${Object.keys(tests).length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})();
