'use strict';
// Where Node 20's URL (ada 2.9) departs from the URL Standard as it stands
// today while our parser follows it. Each entry rewrites Node's answer into
// the standard's answer for the one point it concerns, and only when that
// point is present; a case is an allowed divergence only when Node's answer
// with the applicable rewrites equals ours in every field. Evidence for each
// is in the WPT urltestdata.json (or toascii.json).

const { domainToASCII } = require('node:url');
// Node's own strict RFC 3492 decoder (deprecated as a module, but kept).
process.noDeprecation = true;
const punycode = require('node:punycode');
const { COMPONENTS, withPredicates } = require('./reference.js');

const asciiLower = (s) => s.replace(/[A-Z]/g, (c) => c.toLowerCase());

// href = scheme and authority, path, then "?" query and "#" fragment; neither
// "?" nor "#" can stand in front of the path, so the path ends where the
// first of them is.
function replacePath(components, pathname) {
  const href = components.href;
  let tail = href.search(/[?#]/);
  if (tail < 0) tail = href.length;
  const start = tail - components.pathname.length;
  return withPredicates({ ...components, pathname, href: href.slice(0, start) + pathname + href.slice(tail) });
}

const isSingleDot = (s) => s === '.' || asciiLower(s) === '%2e';
const isDoubleDot = (s) => ['..', '.%2e', '%2e.', '%2e%2e'].includes(asciiLower(s));

const DIVERGENCES = [
  {
    name: 'ascii-xn-label',
    reason: 'an all-ASCII domain whose "xn--" label is not valid Punycode is now kept (lower-cased); Node 20 rejects the URL',
    evidence: 'urltestdata.json: "http://a.b.c.xn--pokxncvks" gives host "a.b.c.xn--pokxncvks", "https://xn--/" gives host "xn--"; ' +
      'toascii.json: "xn--a" gives "xn--a", "xn--a.ß" fails',
    // Only a domain written in ASCII qualifies (a non-ASCII one goes through
    // full UTS #46 processing, which rejects such labels), so our host must
    // stand in the input letter for letter (after ASCII percent-decoding).
    // Node is asked again with each such label swapped for a valid stand-in;
    // with the labels put back, that is the answer expected of us.
    rewrite(node, ours, input, base) {
      if (!node.failure || ours.failure) return null;
      const written = input.replace(/[\t\n\r]/g, '');
      const decoded = asciiLower(written.replace(/%([0-7][0-9a-fA-F])/g, (_, h) => String.fromCharCode(parseInt(h, 16))));
      if (!decoded.includes(ours.hostname)) return null;
      const bad = ours.hostname.split('.').filter((l) => l.startsWith('xn--') && domainToASCII(l) === '');
      if (bad.length === 0) return null;
      const standIns = ['xn--zca', 'xn--4ca', 'xn--cda', 'xn--9ca', 'xn--0ca', 'xn--1ca'].filter((s) => !decoded.includes(s));
      if (standIns.length < bad.length) return null;
      // A label may be written with percent-escapes of its letters.
      let patched = written;
      for (let i = 0; i < bad.length; i++) {
        const escape = (c) => '%' + c.charCodeAt(0).toString(16).padStart(2, '0');
        const pattern = [...bad[i]].map((c) => `(?:${c.replace(/[\\^$.*+?()[\]{}|\/-]/g, '\\$&')}|${escape(c)}|${escape(c.toUpperCase())})`).join('');
        const match = new RegExp(pattern, 'i').exec(patched);
        if (match === null) return null;
        patched = patched.slice(0, match.index) + standIns[i] + patched.slice(match.index + match[0].length);
      }
      let u;
      try {
        u = base === null ? new URL(patched) : new URL(patched, base);
      } catch {
        return null;
      }
      const restored = {};
      for (const f of COMPONENTS) {
        let v = u[f];
        bad.forEach((label, i) => { v = v.replaceAll(standIns[i], label); });
        restored[f] = v;
      }
      return withPredicates(restored);
    },
  },
  {
    name: 'invalid-xn-label-in-unicode-domain',
    reason: 'in a domain not written in ASCII, an "xn--" label that is not strict Punycode (RFC 3492) or whose Punycode ' +
      'decodes to ASCII only is a UTS #46 error (processing step 4); Node 20 accepts such labels (e.g. "xn---zca", "xn--zca-")',
    evidence: 'toascii.json: "xn--a.ß" fails; IdnaTestV2.json: "xn--ASCII-" carries error P4 (accepted by the URL Standard ' +
      'only because an ASCII domain skips UTS #46); ICU reports UIDNA_ERROR_PUNYCODE or UIDNA_ERROR_INVALID_ACE_LABEL',
    // Written in ASCII, the domain would be kept as it is (see above), so
    // Node's host must not stand in the input as it is.
    rewrite(node, ours, input) {
      if (node.failure || !ours.failure) return null;
      const decoded = asciiLower(input.replace(/[\t\n\r]/g, '').replace(/%([0-7][0-9a-fA-F])/g, (_, h) => String.fromCharCode(parseInt(h, 16))));
      if (decoded.includes(node.hostname)) return null;
      const invalid = node.hostname.split('.').some((l) => {
        if (!l.startsWith('xn--')) return false;
        try {
          return /^[\x00-\x7f]*$/.test(punycode.decode(l.slice(4)));
        } catch {
          return true;
        }
      });
      return invalid ? { failure: true } : null;
    },
  },
  {
    name: 'dot-segments-after-dot-name',
    reason: 'Node 20 leaves "." and ".." path segments unresolved once an earlier segment (not the first) begins with "."; ' +
      'the standard resolves every one (e.g. "https://a/x/.com/./y" has path "/x/.com/y", Node says "/x/.com/./y")',
    evidence: 'urltestdata.json: "http://example.com/foo/./" gives pathname "/foo/", "http://example.com/foo/bar/../ton" gives "/foo/ton", ' +
      '"http://example.com/./.foo" gives "/.foo"',
    // Node's path still holds the segments it failed to resolve, in order;
    // the standard's path state resolves them the same way from there. Not
    // for file URLs, whose drive letters ".." must not pop.
    rewrite(node) {
      if (node.failure || node.protocol === 'file:' || !node.pathname.startsWith('/')) return null;
      const segments = node.pathname.slice(1).split('/');
      if (!segments.some((s) => isSingleDot(s) || isDoubleDot(s))) return null;
      const path = [];
      segments.forEach((s, i) => {
        const last = i === segments.length - 1;
        if (isDoubleDot(s)) {
          path.pop();
          if (last) path.push('');
        } else if (isSingleDot(s)) {
          if (last) path.push('');
        } else {
          path.push(s);
        }
      });
      return replacePath(node, '/' + path.join('/'));
    },
  },
  {
    name: 'double-dot-empties-path',
    reason: 'when a final ".." segment pops the last segment of a non-special URL\'s path, the standard\'s path state then ' +
      'appends an empty segment (path "/"); Node 20 leaves the path empty (e.g. "hps:/.." is "hps:/", Node says "hps:")',
    evidence: 'urltestdata.json: ".." against "abc://x/y/z/C:/" gives pathname "/y/z/" (the empty segment after the pop), ' +
      '"http://example.com/foo/bar/.." gives "/foo/" by the same steps',
    rewrite(node, ours, input) {
      if (node.failure || node.pathname !== '' || /^(https?|wss?|ftp|file):$/.test(node.protocol)) return null;
      const beforeQuery = input.replace(/[\t\n\r]/g, '').replace(/[\x00-\x20]+$/, '').split(/[?#]/)[0];
      if (!/(^|[/])(\.|%2e)(\.|%2e)$/i.test(beforeQuery)) return null;
      return replacePath(node, '/');
    },
  },
  {
    name: 'caret-in-path',
    reason: 'the path percent-encode set now includes "^" (U+005E); Node 20 leaves it bare',
    evidence: 'urltestdata.json: "foo://host/ !\\"$%&\'()*+,-./:;<=>@[\\\\]^_`{|}~" gives pathname "/%20!%22$%&\'()*+,-./:;%3C=%3E@[\\\\]%5E_%60%7B|%7D~"',
    rewrite(node) {
      if (node.failure || !node.pathname.startsWith('/') || !node.pathname.includes('^')) return null;
      return replacePath(node, node.pathname.replaceAll('^', '%5E'));
    },
  },
  {
    name: 'opaque-path-trailing-space',
    reason: 'a space that ends an opaque path in front of "?" or "#" is now written "%20"; Node 20 keeps the space',
    evidence: 'urltestdata.json: "non-special:opaque  ?hi" gives pathname "opaque %20"',
    rewrite(node) {
      if (node.failure || node.pathname.startsWith('/') || !node.pathname.endsWith(' ')) return null;
      if (!/[?#]/.test(node.href)) return null;
      return replacePath(node, node.pathname.slice(0, -1) + '%20');
    },
  },
];

const sameAs = (expected, ours) => (expected.failure ? ours.failure === true : !ours.failure &&
  COMPONENTS.every((f) => expected[f] === ours[f]) &&
  expected.platform === ours.platform && expected.google === ours.google && expected.handoff === ours.handoff);

// The names of the divergences that together account for every difference
// between Node's answer and ours, or null when they do not.
function allowedDivergences(node, ours, input, base) {
  let expected = node;
  const applied = [];
  for (const d of DIVERGENCES) {
    const rewritten = d.rewrite(expected, ours, input, base);
    if (rewritten === null) continue;
    expected = rewritten;
    applied.push(d.name);
  }
  return applied.length > 0 && sameAs(expected, ours) ? applied : null;
}

module.exports = { DIVERGENCES, allowedDivergences };
