// Runs the bridge script against a stand-in page and checks what the page
// finds and what reaches the shell's channel.
// Usage: node bridge_script_test.js BRIDGE_JS SHELL_SETTINGS_JSON
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const vm = require('node:vm');

// The script as the shell puts it into pages: the file called with the
// settings the shell passes on each system.
const bridgeFile = fs.readFileSync(process.argv[2], 'utf8');
const shellSettings = JSON.parse(fs.readFileSync(process.argv[3], 'utf8'));
const scriptFor = (system) => `(${bridgeFile})(${JSON.stringify(shellSettings[system])});`;

class Element {
  constructor(attributes = {}) { this.attributes = attributes; }
  hasAttribute(name) { return Object.hasOwn(this.attributes, name); }
}

// A page with the shell's channel: each call is recorded and refused as the
// native side refuses it, with an Error whose message is the text.
function makePage(system, answer = (message) => Promise.reject(new Error(`refused ${message.cmd}`)),
                  run = (context) => vm.runInContext(scriptFor(system), context)) {
  const calls = [];
  const listeners = {window: {}, document: {}};
  const on = (where) => (type, fn, capture) => { (listeners[where][type] ??= []).push({fn, capture}); };
  const window = {
    webkit: {messageHandlers: {tarnwicketBridge: {postMessage(message) {
      calls.push(message);
      return answer(message);
    }}}},
    addEventListener: on('window'),
    print() { throw new Error('the browser print ran'); },
  };
  const document = {addEventListener: on('document')};
  window.window = window;
  const context = vm.createContext({window, document, Element, addEventListener: window.addEventListener});
  run(context);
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

  async argumentsTheChannelCannotCarryStayBehind() {
    // Each is refused at once by name, and only the name reaches the channel:
    // nothing that WebKit cannot copy, or copies slowly, or whose nesting
    // would end the web content process.
    const nested = (depth) => { let v = 0; for (let i = 0; i < depth; i++) v = [v]; return v; };
    const cyclic = {}; cyclic.self = cyclic;
    class Shape { constructor() { this.side = 1; } }
    const cases = {
      'a function': () => 1,
      'a symbol': Symbol('s'),
      'a big integer': 1n,
      'a function inside': {deep: [{handler() {}}]},
      'a typed array of 1 MiB': new Uint8Array(1 << 20),
      'a map': new Map([[1, 2]]),
      'a date': new Date(0),
      'a class instance': new Shape(),
      'nesting 30,000 deep': nested(30000),
      'nesting 33 deep': nested(33),
      'a cycle': cyclic,
      '4,097 values': new Array(4096).fill(0),
      'a million holes': new Array(1e6),
      '65,537 units of text': 'x'.repeat(65537),
      'keys of 65,537 units': {['k'.repeat(65537)]: 1},
      'a getter that throws': Object.defineProperty({}, 'boom', {get() { throw new Error('boom'); }, enumerable: true}),
    };
    for (const [what, args] of Object.entries(cases)) {
      const {window, calls} = makePage('linux');
      await assert.rejects(window.__TARNWICKET_BRIDGE__.call('x', args), (r) => r === 'refused x', what);
      assert.equal(calls.length, 1, `${what}: the call did not reach the channel by name`);
      assert.deepEqual(Object.keys(calls[0]), ['cmd'], `${what}: its arguments reached the channel`);
    }
  },

  async argumentsUpToTheLimitsAreCarriedAsACopy() {
    const nested = (depth) => { let v = 0; for (let i = 0; i < depth; i++) v = [v]; return v; };
    let getterRuns = 0;
    const withGetter = Object.defineProperty({}, 'n', {get() { return ++getterRuns; }, enumerable: true});
    const cases = [
      ['nesting 32 deep', nested(32), JSON.stringify(nested(32))],
      ['4,096 values', new Array(4095).fill(0), JSON.stringify(new Array(4095).fill(0))],
      ['65,536 units of text', 'x'.repeat(65536), JSON.stringify('x'.repeat(65536))],
      ['data of every kind', {s: 'text', n: -0.5, b: true, z: null, a: [1, [2]], o: Object.create(null)},
       '{"s":"text","n":-0.5,"b":true,"z":null,"a":[1,[2]],"o":{}}'],
      ['an own __proto__ key', JSON.parse('{"__proto__": {"polluted": true}}'), '{"__proto__":{"polluted":true}}'],
      // The copy is what is sent: the page's getter runs once, for the copy.
      ['a getter', withGetter, '{"n":1}'],
    ];
    for (const [what, args, sent] of cases) {
      const {window, calls} = makePage('linux');
      await assert.rejects(window.__TARNWICKET_BRIDGE__.call('x', args), (r) => r === 'refused x', what);
      assert.ok(Object.hasOwn(calls[0], 'args'), `${what}: the arguments stayed behind`);
      if (typeof args === 'object') assert.notEqual(calls[0].args, args, `${what}: the page's own value was sent`);
      assert.equal(JSON.stringify(calls[0].args), sent, what);
    }
    assert.equal(getterRuns, 1, 'the getter ran more than once');
    assert.equal(({}).polluted, undefined);
  },

  async namesBeyondTheLimitAreRefusedWithoutTheChannel() {
    for (const [name, refusal, sent] of [
      ['n'.repeat(1024), `Command ${'n'.repeat(1024)} not found`, true],
      ['n'.repeat(1025), `Command ${'n'.repeat(1025)} not found`, false],
      ['\udc00' + 'n'.repeat(1024), `Command \ufffd${'n'.repeat(1024)} not found`, false],
      ['n'.repeat(1023) + '\ud83d\ude00', `Command ${'n'.repeat(1023)}\ud83d\ude00 not found`, false],
    ]) {
      const {window, calls} = makePage('linux');
      const expected = sent ? `refused ${name}` : refusal;
      await assert.rejects(window.__TARNWICKET_BRIDGE__.call(name), (r) => r === expected, `a name of ${name.length}`);
      assert.equal(calls.length, sent ? 1 : 0, `a name of ${name.length} units`);
    }
  },

  async aRefusalValueRejectsTheCall() {
    // WebKitGTK answers with a value (its error message would stop at a NUL).
    for (const [answer, settles] of [
      [{refused: 'Command a\0b not found'}, 'rejected Command a\0b not found'],
      [{refused: 1}, 'resolved'],
      [{refused: 'text', more: 1}, 'resolved'],
      [null, 'resolved'],
    ]) {
      const {window} = makePage('linux', () => Promise.resolve(answer));
      const got = await window.__TARNWICKET_BRIDGE__.call('a\0b').then(() => 'resolved', (r) => `rejected ${r}`);
      assert.equal(got, settles, `answered ${JSON.stringify(answer)}`);
    }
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

  async readsEverySettingTheShellPassesAndNoOther() {
    // A setting the script reads that the shell does not pass, or one the
    // shell passes that the script ignores, is a mistake in one of the two.
    const paths = (object, prefix = '') => Object.entries(object).flatMap(([key, value]) =>
      [prefix + key, ...(value !== null && typeof value === 'object' ? paths(value, `${prefix}${key}.`) : [])]);
    for (const system of ['linux', 'macos']) {
      const settings = shellSettings[system];
      const read = new Set();
      const watched = (object, prefix = '') => new Proxy(object, {
        get(target, key) {
          const name = prefix + String(key);
          read.add(name);
          const value = target[key];
          return value !== null && typeof value === 'object' ? watched(value, `${name}.`) : value;
        },
      });
      const {window, dispatch} = makePage(system, undefined,
                                          (context) => vm.runInContext(`(${bridgeFile})`, context)(watched(settings)));
      // Every behaviour once, so that the settings read only then are read too.
      const bridge = window.__TARNWICKET_BRIDGE__;
      await assert.rejects(bridge.call('x', {a: [1]}));
      await assert.rejects(bridge.call('x'.repeat(settings.limits.nameUnits + 1)));
      const shortcut = Object.fromEntries(Object.entries(settings.inspectorModifiers).filter(([, down]) => down));
      assert.ok(dispatch('window', 'keydown', key('KeyI', shortcut)).defaultPrevented, `${system}: the shortcut`);
      dispatch('document', 'mousedown', {button: 0, target: new Element()});
      dispatch('document', 'dblclick', {button: 0, target: new Element()});
      await settle();
      assert.deepEqual([...read].sort(), paths(settings).sort(), `${system}: the settings the script read`);
    }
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
