// Differential test of the URL policy against Node's WHATWG URL parser: whenever any
// predicate of vesko-policy says yes, `new URL()` must read the same scheme, host and
// effective port out of the same string. A disagreement there would mean the engine
// loads something other than what the policy approved.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';

const tool = process.env.VESKO_POLICY_TOOL;
const kinds = ['document', 'stylesheet', 'image', 'font', 'script', 'xmlhttprequest', 'other'];

function runTool(args, input) {
  assert.ok(tool, 'VESKO_POLICY_TOOL must name the vesko-policy binary');
  const result = spawnSync(tool, args, { input, maxBuffer: 1 << 30 });
  assert.equal(result.error, undefined);
  return result;
}

function toolLines(args, input) {
  const result = runTool(args, input);
  assert.equal(result.status, 0, result.stderr.toString());
  const text = result.stdout.toString('utf8');
  assert.ok(text === '' || text.endsWith('\n'), 'output ends with a line feed');
  return text === '' ? [] : text.slice(0, -1).split('\n').map((line) => JSON.parse(line));
}

function loadConfig() {
  const result = runTool(['--config'], '');
  assert.equal(result.status, 0, result.stderr.toString());
  return JSON.parse(result.stdout.toString('utf8'));
}

// Small seeded generator so every run sees the same strings.
function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function handWritten(cfg) {
  const P = cfg.portalHost;
  const C = cfg.cdnHosts[0];
  const B = cfg.probeCdnHost;
  const PU = P.toUpperCase();
  const dotted = P.split('.');
  return [
    // Plain forms.
    `https://${P}/`, `http://${P}/x`, `https://${P}:443/x`, `http://${P}:80/x`, `https://${P}`,
    `https://${P}?q=1`, `https://${P}#f`, `https://${C}/lib.js`, `http://${C}/lib.js`,
    `https://${B}/probe.js`, `http://${B}/probe.js`, 'https://example.org/',
    // User information.
    `https://user@${P}/`, `https://user:pw@${P}/`, `https://@${P}/`, `https://${P}@example.org/`,
    `https://${P}:443@example.org/`, `https://${C}@${P}/`, `https://example.org\\@${P}/`,
    `https://${P}%40example.org/`, `https://${P}#@example.org/`, `https://${P}?@example.org/`,
    // Backslashes.
    `https:\\\\${P}\\x`, `https:/\\${P}/`, `https://${P}\\.example.org/`, `https://example.org\\${P}/`,
    `https://${P}/a\\b`, `blob:https:\\\\${P}/x`,
    // Tabs and carriage returns in the host (line feeds cannot travel one URL per line;
    // the unit tests cover them).
    `https://${P.slice(0, 3)}\t${P.slice(3)}/`, `https://${P}\t/`, `https://\t${P}/`,
    `https://${P.slice(0, 3)}\r${P.slice(3)}/`, `https://${P}\r/x`, `\thttps://${P}/`,
    // Percent-encoded hosts.
    `https://${dotted.join('%2e')}/`, `https://%${P.charCodeAt(0).toString(16)}${P.slice(1)}/`,
    `https://${P}%2f@example.org/`, `https://${P}%00/`, `https://${P}%2F/`,
    // Trailing and leading dots.
    `https://${P}./`, `https://${P}../`, `https://.${P}/`, `https://${C}./x`, `https://${P}.:443/`,
    // IPv4 and IPv6 literals.
    'https://127.0.0.1/', 'https://0x7f.1/', 'https://2130706433/', 'https://0177.0.0.1/',
    'https://127.1/', 'https://[::1]/', 'https://[::1]:8443/', 'https://[::ffff:127.0.0.1]/',
    'https://[::1]x/', 'https://[::1/', `https://[${P}]/`, 'https://[0:0::1]:443/', 'https://1.2.3.4.5/',
    'https://256.0.0.1/', 'https://a.1/',
    // Letter case.
    `HTTPS://${PU}/x`, `hTtPs://${P}/`, `https://${PU}:443/`, `HTTP://${PU}:80`, `https://${P}/UPPER`,
    // Non-ASCII look-alikes that an IDNA mapping folds onto the portal host.
    `https://${dotted.join('\u3002')}/`, `https://${dotted.join('\uff0e')}/`, `https://${P}\u00ad/`,
    `https://${P.slice(0, 2)}\u00ad${P.slice(2)}/`, `https://${P.toUpperCase().replace(/[A-Z]/, (c) => String.fromCharCode(c.charCodeAt(0) + 0xfee0))}/`,
    `https://${P}/\u00e9`,
    // blob: forms.
    `blob:https://${P}/uuid`, `blob:http://${P}:80/u`, `BLOB:https://${P}/x`, `blob:HTTPS://${PU}/x`,
    `blob:https://${P}:8443/x`, `blob:${P}/x`, `blob:blob:https://${P}/x`, `blob: https://${P}/x`,
    `blob:https://${C}/x`, `blob:https://user@${P}/x`, 'blob:', 'blob:null/uuid',
    // Ports.
    `https://${P}:0443/`, `https://${P}:00443/`, `https://${P}:65536/`, `https://${P}:65535/`,
    `https://${P}:99999/`, `https://${P}:8443/`, `https://${P}:/`, `https://${P}:`, `https://${P}:0/`,
    `https://${P}:80/`, `http://${P}:443/`, `https://${C}:443/x`, `https://${C}:444/x`,
    `https://${C}:0443/x`, `https://${P}:443:443/`, `https://${P}: 443/`, `https://${P}:+443/`,
    `https://${P}:4294967739/`,
    // Doubled and damaged schemes.
    `https://https://${P}/`, `https:https://${P}/`, `https://http://${P}/`, `https:/${P}/`,
    `https:${P}/`, `https:///${P}/`, `https:////${P}/`, `ftp://${P}/`, `ws://${P}/`, `wss://${P}/`,
    `javascript://${P}/%0aalert(1)`, `file://${P}/x`, ` https://${P}/`, `https ://${P}/`,
    // Empty hosts.
    'https://', 'https:///x', 'https://?x', 'https://#x', 'https://:443/', 'https://[]/', 'http://@/',
    // Exact forms without a host.
    'about:blank', 'about:blank#x', 'ABOUT:BLANK', 'about:blank ', 'data:image/png;base64,AAAA',
    'data:image/svg+xml,<svg/>', 'data:image/', 'data:image', 'DATA:image/png,x', 'data:text/html,<b>',
    '', 'file:///C:/Windows/',
  ];
}

function generated(cfg, count, seed) {
  const random = mulberry32(seed);
  const pick = (list) => list[Math.floor(random() * list.length)];
  const P = cfg.portalHost;
  const cdn = [cfg.probeCdnHost, ...cfg.cdnHosts];

  const randomCase = (text) =>
    [...text].map((c) => (random() < 0.3 ? c.toUpperCase() : c)).join('');
  const hostVariants = [
    () => P, () => P, () => P, () => pick(cdn), () => pick(cdn), () => randomCase(P),
    () => randomCase(pick(cdn)), () => `${P}.`, () => `.${P}`, () => `${P}.evil.test`,
    () => `evil.${P}`, () => `${P}${pick(['-x', 'x', '_', '0'])}`, () => P.replace('.', pick(['%2e', '%2E', '\u3002', '\uff0e', '..'])),
    () => `[${pick(['::1', '::ffff:7f00:1', '1::', 'fe80::1%25eth0', ''])}]`,
    () => pick(['127.0.0.1', '0x7f.1', '2130706433', '0177.1', '1.2.3', '255.255.255.256']),
    () => pick(['example.org', 'localhost', 'a', 'xn--nxasmq6b', 'EXAMPLE.COM', '']),
    () => `${pick(cdn)}@${P}`, () => `${P}@${pick(cdn)}`, () => `${P}:${P}`,
  ];
  const schemes = [
    'https://', 'https://', 'https://', 'http://', 'http://', 'HTTPS://', 'hTTp://', 'blob:https://',
    'blob:http://', 'BLOB:https://', 'blob:', 'https:/', 'https:', 'https:///', 'https:\\\\', 'http:\\/',
    'ftp://', 'ws://', 'https://https://', ' https://', '\thttps://', 'javascript://', '', 'https ://',
  ];
  const users = ['', '', '', '', '', 'user@', 'user:pw@', '@', ':@', `${P}@`, '%40@', 'a\\@'];
  const ports = [
    '', '', '', '', ':443', ':80', ':8443', ':444', ':', ':0', ':0443', ':00080', ':65535', ':65536',
    ':99999', ':443:443', ':4 43', ':+443', ':1e3', ':\u0967', () => `:${Math.floor(random() * 70000)}`,
  ];
  const paths = [
    '', '/', '/', '/x.js', '?q=1', '#f', '/a\\b', '\\x', '/a b', '/\u00e9', '/%2e%2e/', '/..', '#@evil',
    () => `/?u=https://${P}/`, '/\t', '?', '#', '/:443', '/@x',
  ];
  const alphabet = [
    'a', 'Z', '0', '9', ':', '/', '\\', '@', '%', '.', '[', ']', '?', '#', ' ', '\t', '\r', '\u0000',
    '\u007f', '\u00e9', '\uff0e', '\u3002', '\u00ad', '\uff21', '-', '_', '!', '$', '&', "'", '(', '*',
    '+', ',', ';', '=', '~', '^', '|', '<', '>', '"', '`', '{', '}', '\u000b', '\u000c', '\u001f',
    '\u2028', '\u0130', '\u200b', 'x', 'S',
  ];
  const cleanSchemes = ['https://', 'http://', 'blob:https://', 'blob:http://'];
  const cleanHosts = [() => P, () => pick(cdn)];
  const word = () => Math.floor(random() * 2 ** 32).toString(36);
  const cleanPaths = [
    '/', '', () => `/lib/${word()}.min.js`, () => `/${word()}/${word()}?v=${word()}#${word()}`,
    () => `?v=${word()}`, () => `#${word()}`, () => `/${word()}\u00e9`, () => `/api/${word()}?a=${word()}&b=/x`,
  ];
  const take = (entry) => (typeof entry === 'function' ? entry() : entry);

  const mutate = (text) => {
    const chars = [...text];
    const at = Math.floor(random() * (chars.length + 1));
    switch (Math.floor(random() * 5)) {
      case 0: chars.splice(at, 0, pick(alphabet)); break;
      case 1: chars.splice(at, 1); break;
      case 2: chars.splice(at, 1, pick(alphabet)); break;
      case 3: if (chars[at]) chars[at] = chars[at] === chars[at].toUpperCase() ? chars[at].toLowerCase() : chars[at].toUpperCase(); break;
      default: chars.splice(at, 0, ...chars.slice(at, at + 1 + Math.floor(random() * 6))); break;
    }
    return chars.join('');
  };

  const out = new Set();
  while (out.size < count) {
    // Mostly clean parts, so that a good share of the strings reaches the allowed hosts
    // and the mutations probe the edges of an approval rather than of a refusal.
    const part = (clean, confusing) => take(random() < 0.75 ? pick(clean) : pick(confusing));
    let text = part(cleanSchemes, schemes) + part([''], users) + part(cleanHosts, hostVariants) +
      part(['', ':443', ':80'], ports) + part(cleanPaths, paths);
    const mutations = random() < 0.5 ? 0 : 1 + Math.floor(random() * 3);
    for (let i = 0; i < mutations; ++i) text = mutate(text);
    // One URL per line: no line feed anywhere and no carriage return at the end.
    text = text.replaceAll('\n', '');
    if (text.endsWith('\r')) text += 'x';
    out.add(text);
  }
  return [...out];
}

function whatwg(text) {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

const defaultPortOf = (scheme) => (scheme === 'https' ? '443' : '80');

function describeWhatwg(url) {
  return url ? `${url.protocol}//${url.hostname} port ${url.port || '(default)'}` : 'no URL';
}

test('every approval of the policy agrees with the WHATWG URL parser', () => {
  const cfg = loadConfig();
  const allowed = new Set(cfg.allowedHosts);
  const portal = new Set([cfg.portalHost]);

  const corpus = [...new Set([...handWritten(cfg), ...generated(cfg, 110000, 0x5eed2024)])];
  for (const text of corpus) assert.ok(!text.includes('\n') && !text.endsWith('\r'), JSON.stringify(text));
  const blobInner = corpus.filter((text) => text.startsWith('blob:')).map((text) => text.slice(5));
  const inputs = [...corpus, ...blobInner];

  const records = toolLines([], Buffer.from(inputs.join('\n') + '\n', 'utf8'));
  assert.equal(records.length, inputs.length, 'one answer per line');
  const answers = new Map();
  records.forEach((record, i) => {
    assert.equal(record.url, inputs[i], 'the answer names its input');
    answers.set(inputs[i], record);
  });

  const violations = [];
  const violate = (text, why) => {
    if (violations.length < 20) violations.push(`${JSON.stringify(text)}: ${why}`);
    else violations.push(null);
  };

  // A host-carrying approval: our parse names an allowed host on its default port and
  // WHATWG reads the same scheme, host and effective port.
  const checkHostClaim = (text, parse, hosts, what) => {
    if (!parse) return violate(text, `${what} without a parse`);
    if (!parse.defaultPort) return violate(text, `${what} on port ${parse.port}`);
    if (!hosts.has(parse.host)) return violate(text, `${what} for host ${parse.host}`);
    const url = whatwg(text);
    if (!url) return violate(text, `${what}, but WHATWG refuses it`);
    const ok = url.protocol === `${parse.scheme}:` && url.hostname === parse.host &&
      (url.port || defaultPortOf(parse.scheme)) === (parse.port || defaultPortOf(parse.scheme));
    if (!ok) violate(text, `${what} as ${parse.scheme}://${parse.host}:${parse.port}, WHATWG reads ${describeWhatwg(url)}`);
  };

  const checkBlobClaim = (text, what) => {
    if (!text.startsWith('blob:')) return violate(text, `${what} without "blob:"`);
    const inner = answers.get(text.slice(5));
    if (!inner || !inner.isPortalUrl) return violate(text, `${what}, but the inner URL is no portal URL`);
    checkHostClaim(text.slice(5), inner.parse, portal, `${what} (inner URL)`);
    const url = whatwg(text);
    const origin = inner.parse && `${inner.parse.scheme}://${inner.parse.host}`;
    if (!url || url.protocol !== 'blob:' || url.origin !== origin) {
      violate(text, `${what}, but WHATWG gives the blob origin ${url ? url.origin : 'none'}`);
    }
  };

  const counts = { both: 0, neither: 0, oursOnly: 0, whatwgOnly: 0, bothButDiffer: 0 };
  const examples = { oursOnly: [], whatwgOnly: [], bothButDiffer: [] };
  const remember = (kind, text, note) => {
    counts[kind] += 1;
    if (examples[kind].length < 6) examples[kind].push(`${JSON.stringify(text)} -> ${note}`);
  };

  for (const text of corpus) {
    const r = answers.get(text);
    const url = whatwg(text);

    if (r.isPortalUrl) checkHostClaim(text, r.parse, portal, 'isPortalUrl');
    if (r.isBlobPortalUrl) checkBlobClaim(text, 'isBlobPortalUrl');
    if (r.isPortalOrBlobUrl !== (r.isPortalUrl || r.isBlobPortalUrl)) violate(text, 'isPortalOrBlobUrl disagrees with its parts');
    if (r.isAllowedNavigation.false !== r.isPortalOrBlobUrl) violate(text, 'isAllowedNavigation(false) disagrees');
    if (r.isAllowedNavigation.true !== (r.isPortalOrBlobUrl || text === 'about:blank')) violate(text, 'isAllowedNavigation(true) disagrees');
    for (const kind of kinds) {
      if (!r.isAllowedCdnRequest[kind] || r.isBlobPortalUrl) continue;
      if (kind === 'image' && text.startsWith('data:image/')) continue;
      checkHostClaim(text, r.parse, allowed, `isAllowedCdnRequest(${kind})`);
    }

    const ours = r.parse !== null;
    const theirs = url !== null && (url.protocol === 'http:' || url.protocol === 'https:');
    if (ours && theirs) {
      counts.both += 1;
      const same = url.protocol === `${r.parse.scheme}:` && url.hostname === r.parse.host &&
        (url.port || defaultPortOf(r.parse.scheme)) === (r.parse.port || defaultPortOf(r.parse.scheme));
      if (!same) remember('bothButDiffer', text, `ours ${r.parse.host}:${r.parse.port || '(default)'}, WHATWG ${describeWhatwg(url)}`);
    } else if (ours) {
      remember('oursOnly', text, `ours ${r.parse.scheme}://${r.parse.host}, WHATWG refuses`);
    } else if (theirs) {
      remember('whatwgOnly', text, `WHATWG ${describeWhatwg(url)}, ours refuses`);
    } else {
      counts.neither += 1;
    }
  }

  console.log(`policy differential: ${corpus.length} strings (${handWritten(cfg).length} hand-written)`);
  console.log(`  accepted by both: ${counts.both} (host or port differ: ${counts.bothButDiffer})`);
  console.log(`  accepted by parseUrl only: ${counts.oursOnly}`);
  console.log(`  accepted by WHATWG (http/https) only: ${counts.whatwgOnly}`);
  console.log(`  refused by both: ${counts.neither}`);
  for (const [kind, list] of Object.entries(examples)) {
    for (const line of list) console.log(`  e.g. ${kind}: ${line}`);
  }

  assert.deepEqual(violations.filter(Boolean), [], `${violations.length} violations`);
  // The corpus must actually reach the approvals, or the property above proves nothing.
  const approved = corpus.filter((text) => {
    const r = answers.get(text);
    return r.isPortalUrl || r.isBlobPortalUrl || Object.values(r.isAllowedCdnRequest).some(Boolean);
  });
  console.log(`  approved by some predicate: ${approved.length}`);
  assert.ok(approved.length > 10000, 'the generated strings reach the allowed hosts');
});

test('vesko-policy reads one URL per line and answers with fixed members', () => {
  const cfg = loadConfig();
  const input = Buffer.concat([
    Buffer.from(`https://${cfg.portalHost}/a\r\nx\ry\n\nz\r\r\n`),
    Buffer.from([0xe2, 0x82, 0x41, 0xff, 0x0a]),
    Buffer.from('last\r'),
  ]);
  const records = toolLines([], input);
  assert.deepEqual(records.map((r) => r.url),
    [`https://${cfg.portalHost}/a`, 'x\ry', '', 'z\r', '\ufffd\ufffdA\ufffd', 'last\r']);

  const [first] = records;
  assert.deepEqual(Object.keys(first), ['url', 'parse', 'isPortalUrl', 'isBlobPortalUrl',
    'isPortalOrBlobUrl', 'isAllowedNavigation', 'isAllowedCdnRequest']);
  assert.deepEqual(first.parse, { scheme: 'https', host: cfg.portalHost, path: '/a', port: '', defaultPort: true });
  assert.deepEqual(Object.keys(first.parse), ['scheme', 'host', 'path', 'port', 'defaultPort']);
  assert.deepEqual(first.isAllowedNavigation, { false: true, true: true });
  assert.deepEqual(Object.keys(first.isAllowedNavigation), ['false', 'true']);
  assert.deepEqual(Object.keys(first.isAllowedCdnRequest), kinds);

  // Path bytes that are not UTF-8 are replaced in the output only; the decision is made on the bytes.
  const [odd] = toolLines([], Buffer.concat([Buffer.from(`https://${cfg.portalHost}/`), Buffer.from([0xc3, 0x0a])]));
  assert.equal(odd.parse.path, '/\ufffd');
  assert.equal(odd.isPortalUrl, true);

  assert.deepEqual(toolLines([], Buffer.alloc(0)), []);
});

test('vesko-policy --download-name, --config and --help', () => {
  const names = toolLines(['--download-name'], Buffer.from('C:\\Users\\a\\con.txt\r\nx/y/\n\u00c7.pdf'));
  assert.deepEqual(names, ['_con.txt', 'KORDIS_document.pdf', '\u00c7.pdf']);

  const cfg = loadConfig();
  assert.equal(cfg.cdnHosts.length, 8);
  assert.equal(cfg.allowedHosts.length, 10);
  for (const host of [cfg.portalHost, cfg.probeCdnHost, ...cfg.cdnHosts]) assert.ok(cfg.allowedHosts.includes(host), host);
  assert.equal(cfg.portalStartUrl, `https://${cfg.portalHost}/`);

  const help = runTool(['--help'], '');
  assert.equal(help.status, 0);
  assert.match(help.stdout.toString(), /^Usage: vesko-policy/);
  const bad = runTool(['--nonsense'], '');
  assert.equal(bad.status, 2);
  assert.match(bad.stderr.toString(), /unknown option/);
});
