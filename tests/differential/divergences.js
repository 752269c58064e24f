'use strict';
// Where Node 20's URL (ada 2.9) lags the URL Standard as it stands today, and
// our parser follows today's standard. Each entry rewrites Node's answer into
// the current standard's answer for the one point it concerns; a case is an
// allowed divergence only when that rewritten answer equals ours in every
// field. Evidence for each is a case of the WPT urltestdata.json (or
// toascii.json) that Node 20 itself fails.

const { domainToASCII } = require('node:url');
const { COMPONENTS, withPredicates } = require('./reference.js');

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

const sameAs = (expected, ours) => COMPONENTS.every((f) => expected[f] === ours[f]) &&
  expected.platform === ours.platform && expected.google === ours.google && expected.handoff === ours.handoff;

const DIVERGENCES = [
  {
    name: 'caret-in-path',
    reason: 'the path percent-encode set now includes "^" (U+005E); Node 20 leaves it bare',
    evidence: 'urltestdata.json: "foo://host/ !\\"$%&\'()*+,-./:;<=>@[\\\\]^_`{|}~" gives pathname "/%20!%22$%&\'()*+,-./:;%3C=%3E@[\\\\]%5E_%60%7B|%7D~"',
    explains(node, ours) {
      if (node.failure || ours.failure || !node.pathname.startsWith('/') || !node.pathname.includes('^')) return false;
      return sameAs(replacePath(node, node.pathname.replaceAll('^', '%5E')), ours);
    },
  },
  {
    name: 'opaque-path-trailing-space',
    reason: 'a space that ends an opaque path in front of "?" or "#" is now written "%20"; Node 20 keeps the space',
    evidence: 'urltestdata.json: "non-special:opaque  ?hi" gives pathname "opaque %20"',
    explains(node, ours) {
      if (node.failure || ours.failure || node.pathname.startsWith('/') || !node.pathname.endsWith(' ')) return false;
      const rest = node.href.slice(node.href.search(/[?#]|$/));
      if (rest === '') return false;
      return sameAs(replacePath(node, node.pathname.slice(0, -1) + '%20'), ours);
    },
  },
  {
    name: 'ascii-xn-label',
    reason: 'an all-ASCII domain whose "xn--" label is not valid Punycode is now kept (lower-cased); Node 20 rejects the URL',
    evidence: 'urltestdata.json: "http://a.b.c.xn--pokxncvks" gives host "a.b.c.xn--pokxncvks", "https://xn--/" gives host "xn--"; toascii.json: "xn--a" gives "xn--a"',
    // Node is asked again with each such label swapped for a valid
    // stand-in; with the labels put back, its answer must be ours.
    explains(node, ours, input, base) {
      if (!node.failure || ours.failure || /[^\x00-\x7f]/.test(input)) return false;
      const bad = ours.hostname.split('.').filter((l) => l.startsWith('xn--') && domainToASCII(l) === '');
      if (bad.length === 0) return false;
      const standIns = ['xn--zca', 'xn--4ca', 'xn--cda', 'xn--9ca', 'xn--0ca', 'xn--1ca'].filter((s) => !input.toLowerCase().includes(s));
      if (standIns.length < bad.length) return false;
      let patched = input;
      for (let i = 0; i < bad.length; i++) {
        const at = patched.toLowerCase().indexOf(bad[i]);
        if (at < 0) return false;
        patched = patched.slice(0, at) + standIns[i] + patched.slice(at + bad[i].length);
      }
      let u;
      try {
        u = base === null ? new URL(patched) : new URL(patched, base);
      } catch {
        return false;
      }
      const restored = {};
      for (const f of COMPONENTS) {
        let v = u[f];
        bad.forEach((label, i) => { v = v.replaceAll(standIns[i], label); });
        restored[f] = v;
      }
      return sameAs(withPredicates(restored), ours);
    },
  },
];

// The name of the divergence that accounts for every difference between
// Node's answer and ours, or null.
function allowedDivergence(node, ours, input, base) {
  for (const d of DIVERGENCES) {
    if (d.explains(node, ours, input, base)) return d.name;
  }
  return null;
}

module.exports = { DIVERGENCES, allowedDivergence };
