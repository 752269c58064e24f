'use strict';
// What Node's own URL and URLSearchParams make of an input: the URL API's
// components and the three navigation predicates, written afresh from the
// policy's rules on top of those components.

const { PLATFORM_HOST, GOOGLE_HOST, HANDOFF_PATH, GOOGLE_PATHS } = require('./corpus.js');

const COMPONENTS = ['href', 'protocol', 'username', 'password', 'host', 'hostname', 'port', 'pathname', 'search', 'hash'];
const PREDICATES = ['platform', 'google', 'handoff'];
const FIELDS = [...COMPONENTS, ...PREDICATES];

const DEFAULT_PORTS = { 'http:': 80, 'https:': 443, 'ws:': 80, 'wss:': 443, 'ftp:': 21 };
const CHALLENGE = /^[A-Za-z0-9_-]{43}$/;

const effectivePort = (c) => (c.port === '' ? DEFAULT_PORTS[c.protocol] ?? null : Number(c.port));

// The URL API hides the difference between no fragment and an empty one; the
// href keeps it, and a "#" in a serialized URL is always the fragment's.
const hasFragment = (c) => c.href.includes('#');

function onOrigin(c, host) {
  return c.protocol === 'https:' && c.hostname === host && effectivePort(c) === 443 && c.username === '' && c.password === '';
}

const isPlatformNavigation = (c) => onOrigin(c, PLATFORM_HOST);
const isGoogleAuthorization = (c) => onOrigin(c, GOOGLE_HOST) && GOOGLE_PATHS.includes(c.pathname);

function isBrowserHandoff(c) {
  if (!isPlatformNavigation(c) || c.pathname !== HANDOFF_PATH || hasFragment(c)) return false;
  // URLSearchParams decodes like the form parser: "+" to space, %XX, UTF-8
  // with replacement characters.
  const pairs = [...new URLSearchParams(c.search)];
  return pairs.length === 2 &&
    pairs[0][0] === 'step' && pairs[0][1] === 'browser' &&
    pairs[1][0] === 'challenge' && CHALLENGE.test(pairs[1][1]);
}

function withPredicates(components) {
  return {
    ...components,
    platform: isPlatformNavigation(components),
    google: isGoogleAuthorization(components),
    handoff: isBrowserHandoff(components),
  };
}

// Components and predicates of `input` resolved against `base` (or absolute),
// or { failure: true }.
function reference(input, base) {
  let u;
  try {
    u = base === null ? new URL(input) : new URL(input, base);
  } catch {
    return { failure: true };
  }
  const components = {};
  for (const f of COMPONENTS) components[f] = u[f];
  return withPredicates(components);
}

module.exports = { reference, withPredicates, COMPONENTS, PREDICATES, FIELDS };
