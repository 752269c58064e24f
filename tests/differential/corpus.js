'use strict';
// A seeded, deterministic corpus of URLs shaped like the ones the navigation
// policy meets: platform pages, the hand-off URL with its challenge, Google's
// authorization endpoint, and the many ways a URL can be spelled so that it
// looks like one of those (or like none of them) before normalisation.
//
// The same seed always gives the same cases, so a mismatch found in a long run
// can be replayed with `--seed S --count N` and the case index.

const PLATFORM_HOST = 'app.tarnwicket.pro';
const GOOGLE_HOST = 'accounts.google.com';
const HANDOFF_PATH = '/api/desktop/auth';
const GOOGLE_PATHS = ['/o/oauth2/v2/auth', '/o/oauth2/auth'];
const BASE64URL = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

// The base URLs that relative cases are resolved against; the comparison runs
// the tool once per base.
const BASES = [
  'https://app.tarnwicket.pro/',
  'https://app.tarnwicket.pro/settings/accounts/page?tab=1#top',
  'https://accounts.google.com/o/oauth2/',
  'http://example.com/a/b/c',
  'https://user:pw@app.tarnwicket.pro:8443/x/',
];

// mulberry32: small, fast, and the same on every Node version.
class Random {
  constructor(seed) { this.state = seed >>> 0; }
  next() {
    let t = (this.state = (this.state + 0x6d2b79f5) >>> 0);
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }
  int(n) { return Math.floor(this.next() * n); }
  range(lo, hi) { return lo + this.int(hi - lo + 1); }
  chance(p) { return this.next() < p; }
  pick(items) { return items[this.int(items.length)]; }
  // items: [[weight, value], ...]; a function value is called.
  weighted(items) {
    let total = 0;
    for (const [w] of items) total += w;
    let x = this.next() * total;
    for (const [w, v] of items) {
      if ((x -= w) < 0) return typeof v === 'function' ? v() : v;
    }
    const last = items[items.length - 1][1];
    return typeof last === 'function' ? last() : last;
  }
}

const hex2 = (byte, upper) => {
  const h = byte.toString(16).padStart(2, '0');
  return '%' + (upper ? h.toUpperCase() : h);
};
const percentEncodeChar = (r, ch) =>
  [...Buffer.from(ch, 'utf8')].map((b) => hex2(b, r.chance(0.5))).join('');

function randomCase(r, s, p = 0.5) {
  return [...s].map((c) => (r.chance(p) ? (c === c.toLowerCase() ? c.toUpperCase() : c.toLowerCase()) : c)).join('');
}

// Applies `f` to a few randomly chosen characters (code points) of `s`.
function touchChars(r, s, count, f) {
  const cps = [...s];
  for (let i = 0; i < count && cps.length; i++) {
    const at = r.int(cps.length);
    cps[at] = f(cps[at]);
  }
  return cps.join('');
}

const fullWidth = (c) => (/[a-zA-Z0-9.]/.test(c) ? String.fromCodePoint(c.codePointAt(0) - 0x21 + 0xff01) : c);

// Host spellings: what normalises to the platform or Google host and what only
// looks like it does.
function domainVariant(r, name) {
  return r.weighted([
    [30, name],
    [10, () => randomCase(r, name)],
    [4, name.toUpperCase()],
    [5, name + '.'],
    [2, name + '..'],
    [5, () => touchChars(r, name, r.range(1, 4), fullWidth)],
    [2, () => [...name].map(fullWidth).join('')],
    [4, () => name.replace(/\./g, () => r.pick(['.', '\u3002', '\uff0e', '\uff61', '%2e', '%2E']))],
    [6, () => touchChars(r, name, r.range(1, 3), (c) => percentEncodeChar(r, c))],
    [3, () => insertAt(r, name, r.pick(['\u00ad', '\u200b', '\u2060', '\ufeff', '\u034f']))],
    [2, () => insertAt(r, name, r.pick(['\u200d', '\u200c']))],
    [2, () => insertAt(r, name, percentEncodeChar(r, r.pick(['\u00ad', '\u200d', ' ', '\u0000', '%'])))],
    [3, () => name.replace(/a/, r.pick(['\u0430', '\u00e0', '\u0251', '\u1d00']))],
    [2, () => name.replace(/p/, r.pick(['\u03c1', '\u0440']))],
    [2, () => name.replace(/^[^.]*/, (l) => r.pick(['xn--' + l, 'XN--' + l, 'xn--', 'xn--zca', 'Xn--ZCA', 'xn--pp-6kc', 'xn--a', 'xn--1ug']))],
    [2, () => 'xn--' + name],
    [3, () => r.pick(['evil.' + name, name + '.evil.com', 'x' + name, name.slice(1), name + 'x', name.replace('.', '-'), name.replace('.', '')])],
    [2, () => r.pick(['app.tarnwicket.pro', 'www.tarnwicket.pro', 'tarnwicket.pro', 'accounts.google.com', 'google.com', 'example.com', 'localhost'])],
    [1, () => name + r.pick([' ', '%20', '<', '^', '|', '%', '%00', '\u0000', '#', '?', '@', '[', ']', '*', '_', '~', '!', '$', ';', '=', ','])],
    [1, () => r.pick(['ß', 'faß', 'ΣΑΣ', 'ς', 'İ', 'K', 'ｘｎ--zca', '\u2488', 'ⅷ', 'Ⅷ', '①', 'ß.' + name])],
  ]);
}

function insertAt(r, s, piece) {
  const cps = [...s];
  cps.splice(r.int(cps.length + 1), 0, piece);
  return cps.join('');
}

function ipv4Variant(r) {
  return r.weighted([
    [3, () => `${r.int(256)}.${r.int(256)}.${r.int(256)}.${r.int(256)}`],
    [1, '127.0.0.1'],
    [1, '127.1'],
    [1, '0x7f.1'],
    [1, '0x7F.0x0.0.01'],
    [1, '0177.0.0.1'],
    [1, '2130706433'],
    [1, '0x7f000001'],
    [1, '017700000001'],
    [1, '1.2.3.4.'],
    [1, '1.2.3.4..'],
    [1, '256.0.0.1'],
    [1, '1.2.3.256'],
    [1, '1.2.65536'],
    [1, '4294967295'],
    [1, '4294967296'],
    [1, '0x100000000'],
    [1, '09.1.1.1'],
    [1, '1.2.3.09'],
    [1, '08'],
    [1, '0x'],
    [1, '0xg.1'],
    [1, '1.2.3.4.5'],
    [1, '0..0x300'],
    [1, '1.2.3.0x'],
    [1, () => `${r.int(4294967296)}`],
    [1, () => `0x${r.int(4294967296).toString(16)}`],
    [1, () => `0${r.int(4294967296).toString(8)}`],
    [1, () => `${r.int(256)}.${r.int(16777216)}`],
    [1, () => `${r.int(256)}.${r.int(256)}.${r.int(65536)}`],
    [1, '１２７.０.０.１'],
    [1, '127。0。0。1'],
    [1, '%31%32%37.0.0.1'],
  ]);
}

function ipv6Variant(r) {
  const group = () => r.int(65536).toString(16);
  return r.weighted([
    [2, () => '[' + Array.from({ length: 8 }, group).join(':') + ']'],
    [2, () => '[' + Array.from({ length: r.range(0, 3) }, group).join(':') + '::' + Array.from({ length: r.range(0, 3) }, group).join(':') + ']'],
    [1, () => '[' + Array.from({ length: 8 }, () => r.pick(['0', '0', '0', '1', 'ffff', 'a'])).join(':') + ']'],
    [1, '[::1]'],
    [1, '[::]'],
    [1, '[0:0:0:0:0:0:0:1]'],
    [1, '[::ffff:127.0.0.1]'],
    [1, '[::127.0.0.1]'],
    [1, '[1:0:0:2::3:0]'],
    [1, '[1:0::0:2:0:0]'],
    [1, '[FEDC:BA98:7654:3210:FEDC:BA98:7654:3210]'],
    [1, '[0::0:0:ffff:192.168.0.1]'],
    [1, '[::1'],
    [1, '[:::1]'],
    [1, '[1:2:3:4:5:6:7:8:9]'],
    [1, '[1:2:3:4:5:6:7]'],
    [1, '[::127.0.0.1.1]'],
    [1, '[::127.0.0.01]'],
    [1, '[::1.2.3]'],
    [1, '[1::2::3]'],
    [1, '[12345::]'],
    [1, '[::%31]'],
    [1, '[v1.x]'],
    [1, '[::1]x'],
    [1, '[::ffff:1.2.3.4:5]'],
    [1, '[1:2:3:4:5:6:1.2.3.4]'],
    [1, '[1:2:3:4:5:6:7:1.2.3.4]'],
  ]);
}

function hostFor(r, name) {
  return r.weighted([
    [85, () => domainVariant(r, name)],
    [6, () => ipv4Variant(r)],
    [6, () => ipv6Variant(r)],
    [1, ''],
    [2, () => domainVariant(r, name === PLATFORM_HOST ? GOOGLE_HOST : PLATFORM_HOST)],
  ]);
}

function schemeVariant(r) {
  return r.weighted([
    [80, 'https'],
    [6, () => randomCase(r, 'https')],
    [2, 'HTTPS'],
    [4, 'http'],
    [1, 'wss'],
    [1, 'ws'],
    [1, 'ftp'],
    [1, 'file'],
    [1, 'foo'],
    [1, 'https+x'],
    [1, 'htt ps'],
    [1, 'https\u0000'],
    [1, '1https'],
  ]);
}

function separatorVariant(r) {
  return r.weighted([
    [90, '://'],
    [2, ':'],
    [2, ':/'],
    [2, ':///'],
    [2, ':\\\\'],
    [1, ':/\\'],
    [1, ':\\/'],
    [1, '://\t/'],
  ]);
}

function userinfoVariant(r) {
  return r.weighted([
    [75, ''],
    [25, () => r.pick([
      'user@', 'USER@', ':pass@', ':@', '@', 'user:@', 'user:pass@', '%75ser@', ':%70ass@', '%3A@', ':%40@',
      'us%40er@', 'a@b@', 'user:pa:ss@', ':@:@', '%00@', '@@', 'u ser@', ' @', ':pa ss@', 'é@', ':é@',
      'app.tarnwicket.pro@', 'app.tarnwicket.pro:443@', 'accounts.google.com@', '%@', ':%@', 'user%2@',
    ])],
  ]);
}

function portVariant(r) {
  return r.weighted([
    [60, ''],
    [10, ':443'],
    [4, ':0443'],
    [2, ':000000443'],
    [5, ':8443'],
    [4, ':'],
    [2, ':80'],
    [1, ':0'],
    [1, ':65535'],
    [1, ':65536'],
    [1, ':4294967739'],
    [1, ':99999999999999999999'],
    [1, ':44 3'],
    [1, ':443a'],
    [1, ':+443'],
    [1, ':-443'],
    [1, ':0x1bb'],
    [1, ':４４３'],
    [1, ':443:443'],
    [1, () => ':' + r.int(70000)],
  ]);
}

// A path that resolves to `path`, or nearly does.
function pathVariant(r, path) {
  return r.weighted([
    [40, path],
    [6, () => path.replace(/\//g, () => r.pick(['/', '\\']))],
    [6, () => dotSegments(r, path)],
    [4, () => touchChars(r, path, 1, (c) => (c === '/' ? c : percentEncodeChar(r, c)))],
    [3, () => touchChars(r, path, 1, (c) => c.toUpperCase())],
    [3, path + '/'],
    [2, '/' + path],
    [2, () => path.replace(/\/([^/]*)$/, '//$1')],
    [2, () => path + r.pick([';', ';x=1', '%20', ' ', '\u0000', '%00', '^', '|', '{', '}', '`', '"', '<', '>', "'", '%', '%zz', '%2f', '%2F', 'é', '%C3%A9', '\u00a0'])],
    [2, () => path + r.pick(['/.', '/..', '/%2e', '/%2E%2e', '/./', '/../', '/.%2e/', '/x/..'])],
    [1, ''],
    [1, '/'],
    [1, () => r.pick(['/signin', '/o/oauth2/v3/auth', '/api/desktop', '/api/desktop/auth2', '/api/desktop/authorize', '/O/oauth2/auth', '/api/Desktop/auth'])],
  ]);
}

function dotSegments(r, path) {
  const segments = path.split('/').slice(1);
  const out = [];
  for (const s of segments) {
    if (r.chance(0.3)) out.push(r.pick(['.', '%2e', '%2E']));
    if (r.chance(0.25)) out.push(r.pick(['x', 'deeper', s]), r.pick(['..', '.%2e', '%2e.', '%2E%2E', '%2e%2e']));
    out.push(s);
  }
  return '/' + out.join('/');
}

// A challenge `length` characters long once decoded, spelled with the given
// irregularities.
function challengeVariant(r) {
  const length = r.weighted([[5, 41], [10, 42], [40, 43], [10, 44], [5, 45], [1, () => r.int(90)]]);
  const spoil = r.chance(0.35);
  const chars = [];
  for (let i = 0; i < length; i++) {
    let c = r.pick(BASE64URL);
    if (spoil && r.chance(0.05)) {
      c = r.pick(['.', '=', '+', '%2B', '%2b', '%3D', '~', ' ', '%20', 'é', '%C3%A9', '%FF', '%', '%4', '%zz', '%26', '%2D', '%5F', '/', '?', '*', '\u00a0', '😀'])
    } else if (r.chance(0.03)) {
      c = percentEncodeChar(r, c);
    }
    chars.push(c);
  }
  return chars.join('');
}

function stepPairVariant(r) {
  return r.weighted([
    [60, 'step=browser'],
    [3, 'st%65p=browser'],
    [3, 'step=brows%65r'],
    [3, 'step=Browser'],
    [2, 'STEP=browser'],
    [2, 'step=browser='],
    [2, 'step+=browser'],
    [2, 'step=browser+'],
    [2, 'step=+browser'],
    [2, 'step%3Dbrowser'],
    [2, 'step'],
    [2, 'step='],
    [1, 'step==browser'],
    [1, '%73%74%65%70=%62%72%6F%77%73%65%72'],
    [1, 'step=br%C3%B6wser'],
    [1, 'step=browser%00'],
    [1, 'step =browser'],
  ]);
}

function challengePairVariant(r) {
  const name = r.weighted([[60, 'challenge'], [2, 'Challenge'], [2, 'challeng%65'], [1, 'challenge '], [1, 'challenge+'], [1, 'chal%6Cenge'], [1, 'code_challenge']]);
  return r.weighted([[95, () => name + '=' + challengeVariant(r)], [3, name], [2, name + '=']]);
}

function handoffQuery(r) {
  const pairs = r.weighted([
    [70, () => [stepPairVariant(r), challengePairVariant(r)]],
    [5, () => [challengePairVariant(r), stepPairVariant(r)]],
    [5, () => [stepPairVariant(r), challengePairVariant(r), r.pick(['x=1', 'step=browser', 'challenge=abc', '', '=', 'a'])]],
    [3, () => [stepPairVariant(r), stepPairVariant(r), challengePairVariant(r)]],
    [3, () => [stepPairVariant(r), challengePairVariant(r), challengePairVariant(r)]],
    [3, () => [stepPairVariant(r)]],
    [2, () => [challengePairVariant(r)]],
    [2, () => []],
  ]);
  let query = pairs.join('&');
  if (r.chance(0.1)) query = query.replace(/&/g, () => r.pick(['&&', '&', '&&&']));
  if (r.chance(0.08)) query = '&' + query;
  if (r.chance(0.08)) query += r.pick(['&', '&&', '&=', '=&']);
  if (r.chance(0.04)) query = query.replace(/&/g, r.pick([';', '%26']));
  return query;
}

function googleQuery(r) {
  const pairs = [
    'client_id=' + r.range(100000000000, 999999999999) + '-' + r.pick(['abc123def456', 'q0d2k7vn1s']) + '.apps.googleusercontent.com',
    'redirect_uri=' + r.pick(['https%3A%2F%2Fapp.tarnwicket.pro%2Fapi%2Fdesktop%2Fcallback', 'https://app.tarnwicket.pro/api/desktop/callback', 'http%3A%2F%2F127.0.0.1%3A' + r.int(65536)]),
    'response_type=code',
    'scope=' + r.pick(['openid%20email%20profile', 'openid+email+profile', 'openid email', 'https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fuserinfo.email']),
    'state=' + challengeVariant(r),
    'code_challenge=' + challengeVariant(r),
    'code_challenge_method=S256',
    'access_type=offline',
    'prompt=' + r.pick(['consent', 'select_account', 'select_account%20consent']),
    'include_granted_scopes=true',
  ];
  const n = r.range(0, pairs.length);
  const chosen = [];
  for (let i = 0; i < n; i++) chosen.push(pairs[r.int(pairs.length)]);
  return chosen.join('&');
}

function pageQuery(r) {
  return r.pick(['a=1', 'q=hello+world', 'q=%F0%9F%98%80', 'x=1&x=2', 'redirect=https://accounts.google.com/o/oauth2/auth', '', 'step=browser', "a='b'", 'a=<b>', 'a=`b`', 'é=ü', 'a b', '%', '#x']);
}

function queryPart(r, kind) {
  return r.weighted([
    [kind === 'handoff' ? 85 : kind === 'google' ? 70 : 25, () => '?' + (kind === 'handoff' ? handoffQuery(r) : kind === 'google' ? googleQuery(r) : pageQuery(r))],
    [kind === 'handoff' ? 6 : 25, ''],
    [3, '?'],
    [2, () => '??' + handoffQuery(r)],
    [2, () => '?' + handoffQuery(r)],
  ]);
}

function fragmentPart(r) {
  return r.weighted([
    [70, ''],
    [8, '#'],
    [6, '#x'],
    [2, '#%20'],
    [2, '#a b'],
    [2, '##'],
    [2, '#/route?x=1&y=2'],
    [2, '#é'],
    [2, '#step=browser&challenge=x'],
    [1, '#`<>"'],
  ]);
}

function pathFor(r, kind) {
  if (kind === 'handoff') return pathVariant(r, HANDOFF_PATH);
  if (kind === 'google') return pathVariant(r, r.pick(GOOGLE_PATHS));
  return pathVariant(r, r.pick(['/', '/', '/home', '/api/desktop/auth', '/compose/new', '/posts/123/edit', '/o/oauth2/auth']));
}

// Half of the URLs vary every component at once; the other half keep all but
// one or two in their plain form, so that the near misses of each rule (and
// enough URLs that pass) are well represented.
function absoluteUrl(r, kind) {
  const hostName = kind === 'google' ? GOOGLE_HOST : kind === 'other' ? r.pick(['example.com', 'evil.example', 'www.google.com']) : PLATFORM_HOST;
  const parts = [
    [() => schemeVariant(r), 'https'],
    [() => separatorVariant(r), '://'],
    [() => userinfoVariant(r), ''],
    [() => hostFor(r, hostName), hostName],
    [() => portVariant(r), ''],
    [() => pathFor(r, kind), kind === 'google' ? GOOGLE_PATHS[0] : kind === 'handoff' ? HANDOFF_PATH : '/'],
    [() => queryPart(r, kind), () => (kind === 'handoff' ? '?step=browser&challenge=' + challengeVariant(r) : queryPart(r, kind))],
    [() => fragmentPart(r), ''],
  ];
  const varied = new Set();
  if (r.chance(0.5)) {
    varied.add(r.int(parts.length));
    if (r.chance(0.4)) varied.add(r.int(parts.length));
  } else {
    for (let i = 0; i < parts.length; i++) varied.add(i);
  }
  return parts.map(([vary, plain], i) => (varied.has(i) ? vary() : typeof plain === 'function' ? plain() : plain)).join('');
}

function relativeInput(r) {
  const kind = r.pick(['handoff', 'google', 'page']);
  return r.weighted([
    [20, () => pathFor(r, kind) + queryPart(r, kind) + fragmentPart(r)],
    [8, () => pathFor(r, kind).replace(/^\//, '') + queryPart(r, kind)],
    [6, () => r.pick(['../', './', '../../', '.', '..', '%2e%2e/', '.%2E/']) + pathFor(r, kind).replace(/^\//, '') + queryPart(r, kind)],
    [6, () => r.pick(['//', '\\\\', '/\\', '\\/']) + hostFor(r, kind === 'google' ? GOOGLE_HOST : PLATFORM_HOST) + portVariant(r) + pathFor(r, kind) + queryPart(r, kind)],
    [5, () => queryPart(r, kind) + fragmentPart(r)],
    [3, () => fragmentPart(r)],
    [2, ''],
    [4, () => r.pick(['https:', 'HTTPS:', 'https:/', 'http:']) + pathFor(r, kind).replace(/^\//, r.pick(['', '/'])) + queryPart(r, kind)],
    [6, () => absoluteUrl(r, kind)],
  ]);
}

// Characters that mutations insert: the URL syntax, whitespace the parser
// strips or removes, and Unicode that host processing maps.
const INTERESTING = [
  '/', '\\', '.', '%', '@', ':', '?', '#', '&', '=', '+', '[', ']', ';', ' ', '\t', '\r', '\n', '\u0000', '\u0001', '\u001f',
  '\u007f', '^', '|', '{', '}', '<', '>', '"', "'", '`', '~', '!', '$', '*', ',', '%2e', '%2E', '%41', '%25', '%2F', '%5C',
  '%00', '%zz', '0', '9', 'x', 'X', 'A', '-', '_', '..', '\u00e9', '\u00df', '\u00ad', '\u200d', '\u200c', '\u3002', '\uff0e',
  '\uff41', '\u0430', '\u00a0', '\u2028', '\ufeff', '\ufffd', '\u{1f600}', 'xn--', ':443', '::', '0x',
];

function mutate(r, s) {
  const cps = [...s];
  const rounds = r.range(1, 3);
  for (let i = 0; i < rounds; i++) {
    const at = r.int(cps.length + 1);
    r.weighted([
      [5, () => cps.splice(at, 0, r.pick(INTERESTING))],
      [3, () => cps.splice(at, r.range(1, 3))],
      [2, () => { if (cps.length) cps[Math.min(at, cps.length - 1)] = r.pick(INTERESTING); }],
      [2, () => { const len = r.range(1, 8); cps.splice(at, 0, ...cps.slice(at, at + len)); }],
      [1, () => { if (cps.length) { const c = cps[Math.min(at, cps.length - 1)]; cps[Math.min(at, cps.length - 1)] = c === c.toUpperCase() ? c.toLowerCase() : c.toUpperCase(); } }],
      [1, () => cps.splice(at)],
    ]);
  }
  return cps.join('');
}

// Tabs and newlines anywhere are removed by the parser; C0 controls and spaces
// at either end are stripped.
function addNoise(r, s) {
  let out = s;
  if (r.chance(0.12)) {
    const n = r.range(1, 3);
    for (let i = 0; i < n; i++) out = insertAt(r, out, r.pick(['\t', '\r', '\n', '\r\n', '\t\t']));
  }
  if (r.chance(0.04)) out = r.pick([' ', '\t', '\u0000', '\u001f', '\r\n', '  ', '\u000b', '\u00a0']) + out;
  if (r.chance(0.04)) out += r.pick([' ', '\t', '\u0000', '\u001f', '\r', '\n', '  ', '\u000c', '\u00a0']);
  return out;
}

// The case at `index` of the corpus with seed `seed`; each case has its own
// stream, so a case can be regenerated alone.
function makeCase(seed, index) {
  const r = new Random((seed * 0x9e3779b1) ^ Math.imul(index + 1, 0x85ebca6b));
  let base = null;
  let input = r.weighted([
    [40, () => absoluteUrl(r, 'handoff')],
    [18, () => absoluteUrl(r, 'google')],
    [18, () => absoluteUrl(r, 'page')],
    [4, () => absoluteUrl(r, 'other')],
    [14, () => { base = r.pick(BASES); return relativeInput(r); }],
  ]);
  if (r.chance(0.25)) input = mutate(r, input);
  if (r.chance(0.02)) {
    const cps = [...input];
    input = cps.slice(0, r.int(cps.length + 1)).join('') + absoluteUrl(r, r.pick(['handoff', 'google']));
  }
  input = addNoise(r, input);
  return { index, input, base };
}

module.exports = { makeCase, BASES, PLATFORM_HOST, GOOGLE_HOST, HANDOFF_PATH, GOOGLE_PATHS };
