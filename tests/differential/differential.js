#!/usr/bin/env node
'use strict';
// Differential test of our URL parser and navigation predicates against
// Node's built-in URL and URLSearchParams.
//
//   node differential.js --tool build/proof/tools/tarnwicket-urlcheck [--count N] [--seed S] [--show M]
//
// CTest runs the default count; a long run is the same test with a larger
// count, e.g. one million cases:
//   TARNWICKET_DIFFERENTIAL_COUNT=1000000 ctest --test-dir build/proof -R differential
//   node tests/differential/differential.js --tool build/proof/tools/tarnwicket-urlcheck --count 1000000
// `--first I --count 1 --verbose` replays the single case I of a seed.
//
// The tool reads one URL per line, so a line feed cannot reach it inside a
// URL. The parser treats CR exactly as LF (both are removed anywhere inside
// and stripped as C0 controls at either end), so cases holding a line feed go
// to the tool with CR in its place, and are compared with Node's answer for
// the line feed. (The fuzz target checks that LF and CR parse alike.)

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { makeCase } = require('./corpus.js');
const { reference, FIELDS } = require('./reference.js');
const { DIVERGENCES, allowedDivergences } = require('./divergences.js');

function parseArguments(argv) {
  const options = {
    tool: null,
    count: Number(process.env.TARNWICKET_DIFFERENTIAL_COUNT || 50000),
    seed: Number(process.env.TARNWICKET_DIFFERENTIAL_SEED || 20240917),
    first: 0,
    batch: 50000,
    show: 40,
    verbose: false,
    seedsDir: null,
  };
  for (let i = 0; i < argv.length; i++) {
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${argv[i]} needs a value`);
      return argv[++i];
    };
    switch (argv[i]) {
      case '--tool': options.tool = value(); break;
      case '--count': options.count = Number(value()); break;
      case '--seed': options.seed = Number(value()); break;
      case '--first': options.first = Number(value()); break;
      case '--batch': options.batch = Number(value()); break;
      case '--show': options.show = Number(value()); break;
      case '--verbose': options.verbose = true; break;
      case '--write-seeds': options.seedsDir = value(); break;
      default: throw new Error(`unknown argument ${argv[i]}`);
    }
  }
  for (const k of ['count', 'seed', 'first', 'batch', 'show']) {
    if (!Number.isInteger(options[k]) || options[k] < 0) throw new Error(`--${k} must be a whole number`);
  }
  return options;
}

// Runs the tool over `lines` (with --base when given) and returns one parsed
// JSON object per line.
function runTool(tool, base, lines) {
  const args = base === null ? [] : ['--base', base];
  const result = spawnSync(tool, args, { input: lines.join('\n') + '\n', encoding: 'utf8', maxBuffer: 1 << 30 });
  if (result.error) throw new Error(`could not run ${tool}: ${result.error.message}`);
  if (result.status !== 0) {
    throw new Error(`${tool} ${args.join(' ')} exited with ${result.status ?? result.signal}: ${result.stderr.slice(0, 2000)}`);
  }
  const out = result.stdout.split('\n');
  if (out[out.length - 1] === '') out.pop();
  if (out.length !== lines.length) {
    throw new Error(`${tool} ${args.join(' ')} answered ${out.length} lines for ${lines.length} URLs`);
  }
  return out.map((line, i) => {
    let record;
    try {
      record = JSON.parse(line);
    } catch (e) {
      throw new Error(`${tool} wrote a line that is not JSON for input ${JSON.stringify(lines[i])}: ${line}`);
    }
    if (record.input !== lines[i]) {
      throw new Error(`${tool} answered for ${JSON.stringify(record.input)} where ${JSON.stringify(lines[i])} was asked`);
    }
    return record;
  });
}

const show = (v) => (v === undefined ? '(missing)' : JSON.stringify(v));

function differences(node, ours) {
  if (node.failure || ours.failure) {
    if (node.failure && ours.failure === true) return [];
    return [{
      field: 'failure',
      ours: ours.failure ? 'parse failure' : ours.href,
      node: node.failure ? 'parse failure' : node.href,
    }];
  }
  return FIELDS.filter((f) => ours[f] !== node[f]).map((f) => ({ field: f, ours: ours[f], node: node[f] }));
}

function describe(c, diffs) {
  const lines = [`case ${c.index}: input ${JSON.stringify(c.input)}` + (c.base === null ? '' : ` against base ${JSON.stringify(c.base)}`)];
  for (const d of diffs) {
    const text = (v) => (d.field === 'failure' ? v : show(v));
    lines.push(`    ${d.field}: ours ${text(d.ours)}, node ${text(d.node)}`);
  }
  return lines.join('\n');
}

function main() {
  const options = parseArguments(process.argv.slice(2));
  if (options.seedsDir !== null) {
    fs.mkdirSync(options.seedsDir, { recursive: true });
    for (let i = options.first; i < options.first + options.count; i++) {
      const c = makeCase(options.seed, i);
      const data = c.base === null ? c.input.replace(/\n/g, '\r') : c.input.replace(/\n/g, '\r') + '\n' + c.base;
      fs.writeFileSync(path.join(options.seedsDir, `case-${options.seed}-${i}`), data);
    }
    console.log(`wrote ${options.count} seeds to ${options.seedsDir}`);
    return 0;
  }
  if (options.tool === null) throw new Error('--tool PATH is required');

  const tally = { cases: 0, relative: 0, failures: 0, platform: 0, google: 0, handoff: 0 };
  const allowed = new Map(DIVERGENCES.map((d) => [d.name, 0]));
  const mismatchesByField = new Map();
  const shown = [];
  let mismatches = 0;

  const end = options.first + options.count;
  for (let start = options.first; start < end; start += options.batch) {
    // Cases of a batch are grouped by base: the tool applies one base to a run.
    const groups = new Map();
    for (let i = start; i < Math.min(end, start + options.batch); i++) {
      const c = makeCase(options.seed, i);
      if (!groups.has(c.base)) groups.set(c.base, []);
      groups.get(c.base).push(c);
    }
    for (const [base, cases] of groups) {
      const answers = runTool(options.tool, base, cases.map((c) => c.input.replace(/\n/g, '\r')));
      cases.forEach((c, k) => {
        const node = reference(c.input, c.base);
        const ours = answers[k];
        tally.cases++;
        if (c.base !== null) tally.relative++;
        if (node.failure) tally.failures++;
        else for (const p of ['platform', 'google', 'handoff']) tally[p] += node[p] ? 1 : 0;
        if (options.verbose) console.log(JSON.stringify({ input: c.input, base: c.base, node, ours }));

        const diffs = differences(node, ours);
        if (diffs.length === 0) return;
        const divergences = allowedDivergences(node, ours, c.input, c.base);
        if (divergences !== null) {
          for (const d of divergences) allowed.set(d, allowed.get(d) + 1);
          return;
        }
        mismatches++;
        for (const d of diffs) mismatchesByField.set(d.field, (mismatchesByField.get(d.field) || 0) + 1);
        if (shown.length < options.show) shown.push(describe(c, diffs));
      });
    }
  }

  console.log(`seed ${options.seed}, cases ${options.first}..${end - 1}: ${tally.cases} URLs (${tally.relative} against a base), ` +
    `${tally.failures} parse failures, platform ${tally.platform}, google ${tally.google}, hand-off ${tally.handoff} by Node's answers`);
  for (const d of DIVERGENCES) {
    if (allowed.get(d.name) > 0) console.log(`allowed divergence ${d.name}: ${allowed.get(d.name)} URLs (${d.reason})`);
  }
  if (mismatches === 0) {
    console.log('our parser and Node agree on every URL');
    return 0;
  }
  console.log(`\n${mismatches} URLs where our answer differs from Node's:`);
  for (const s of shown) console.log(s);
  if (mismatches > shown.length) console.log(`... and ${mismatches - shown.length} more`);
  console.log('\ndiffering fields: ' + [...mismatchesByField].map(([f, n]) => `${f} ${n}`).join(', '));
  return 1;
}

try {
  process.exitCode = main();
} catch (e) {
  console.error(`differential test: ${e.message}`);
  process.exitCode = 2;
}
