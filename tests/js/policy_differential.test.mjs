// Differential test of the URL policy against Node's WHATWG URL parser: whenever a
// predicate of vesko-policy approves an address, `new URL()` must read an approved origin
// out of the same string. A disagreement would mean the engine loads something other than
// what the policy approved. The addresses: a table of hard cases, and every single edit of
// a few approved ones.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';

import { CONFIG, POLICY_TOOL } from './lib/harness.mjs';

const P = CONFIG.portalHost;
const C = CONFIG.cdnHosts[0];
const B = CONFIG.probeCdnHost;
const PU = P.toUpperCase();
const [first, ...rest] = P.split('.');
const dotted = (dot) => [first, ...rest].join(dot);

const TABLE = [
  // Plain forms, letter case and ports.
  `https://${P}/`, `http://${P}/x`, `https://${P}:443/x`, `http://${P}:80/x`, `https://${P}?q=1`, `https://${P}#f`,
  `https://${C}/lib.js`, `http://${C}/lib.js`, `https://${B}/probe.js`, 'https://example.org/', `HTTPS://${PU}/x`,
  `hTtPs://${P}/`, `HTTP://${PU}:80`, `https://${P}:0443/`, `https://${P}:00443/`, `https://${P}:65536/`,
  `https://sub.${P}/`, `https://${P}.example.net/`, `https://${P}-x/`, `https://${C}.evil.test/`, `https://${P}:8443/`, `https://${P}:/`, `https://${P}:0/`, `https://${P}:80/`, `http://${P}:443/`,
  `https://${C}:444/x`, `https://${P}:443:443/`, `https://${P}: 443/`, `https://${P}:+443/`, `https://${P}:4294967739/`,
  // User information and backslashes.
  `https://user:pw@${P}/`, `https://@${P}/`, `https://${P}@example.org/`, `https://${P}:443@example.org/`,
  `https://${C}@${P}/`, `https://example.org\\@${P}/`, `https://${P}%40example.org/`, `https://${P}#@example.org/`,
  `https://${P}?@example.org/`, `https:\\\\${P}\\x`, `https:/\\${P}/`, `https://${P}\\.example.org/`,
  `https://example.org\\${P}/`, `blob:https:\\\\${P}/x`,
  // Tabs and carriage returns inside (line feeds cannot travel one address per line).
  `https://${P.slice(0, 3)}\t${P.slice(3)}/`, `https://${P}\t/`, `https://${P.slice(0, 3)}\r${P.slice(3)}/`, `\thttps://${P}/`,
  // Percent-encoding, dots, look-alikes that an IDNA mapping folds onto the portal host.
  `https://${dotted('%2e')}/`, `https://%${P.charCodeAt(0).toString(16)}${P.slice(1)}/`, `https://${P}%2f@example.org/`,
  `https://${P}%00/`, `https://${P}./`, `https://${P}../`, `https://.${P}/`, `https://${C}./x`, `https://${P}.:443/`,
  `https://${dotted('\u3002')}/`, `https://${dotted('\uff0e')}/`, `https://${P}\u00ad/`, `https://${P.slice(0, 2)}\u00ad${P.slice(2)}/`,
  `https://${String.fromCharCode(PU.charCodeAt(0) + 0xfee0)}${P.slice(1)}/`, `https://${P}/\u00e9`,
  // Address literals.
  'https://127.0.0.1/', 'https://0x7f.1/', 'https://2130706433/', 'https://[::1]/', 'https://[::ffff:127.0.0.1]/',
  'https://[::1/', `https://[${P}]/`, 'https://1.2.3.4.5/', 'https://256.0.0.1/', 'https://a.1/',
  // blob: forms.
  `blob:https://${P}/uuid`, `blob:http://${P}:80/u`, `BLOB:https://${P}/x`, `blob:HTTPS://${PU}/x`, `blob:https://${P}:8443/x`,
  `blob:${P}/x`, `blob:blob:https://${P}/x`, `blob: https://${P}/x`, `blob:https://${C}/x`, `blob:https://user@${P}/x`,
  'blob:', 'blob:null/uuid',
  // Doubled and damaged schemes, empty hosts, forms without a host.
  `https://https://${P}/`, `https:https://${P}/`, `https://http://${P}/`, `https:/${P}/`, `https:${P}/`,
  `https:///${P}/`, `ftp://${P}/`, `wss://${P}/`, `javascript://${P}/%0aalert(1)`, `file://${P}/x`, ` https://${P}/`,
  `https ://${P}/`, 'https://', 'https:///x', 'https://?x', 'https://:443/', 'https://[]/', 'http://@/',
  'about:blank', 'about:blank#x', 'ABOUT:BLANK', 'about:blank ', 'data:image/png;base64,AAAA', 'data:image/',
  'DATA:image/png,x', 'data:text/html,<b>', '', 'file:///C:/Windows/',
];

// Every insertion, replacement, deletion and case change of one character (or token).
const TOKENS = [...'aZ0e2:/\\@%.[]?# \t\r\0-_\u00e9\uff0e\u3002\u00ad\uff21\u200b\u0130', '%2e', '%40', ':443', 'https://'];
function edits(seed) {
  const out = [];
  for (let i = 0; i <= seed.length; i++) {
    const [head, tail] = [seed.slice(0, i), seed.slice(i)];
    out.push(head + tail.slice(1), head + tail.charAt(0).toUpperCase() + tail.slice(1));
    for (const t of TOKENS) out.push(head + t + tail, head + t + tail.slice(1));
  }
  return out;
}
const SEEDS = [`https://${P}/x`, `http://${P}:80/`, `blob:https://${P}/u`, `https://${C}:443/a.js`, `https://${B}/p?q`];
const KINDS = ['document', 'stylesheet', 'image', 'font', 'script', 'xmlhttprequest', 'other'];

test('every approval of the policy agrees with the WHATWG URL parser', () => {
  const corpus = [...new Set([...TABLE, ...SEEDS.flatMap(edits)])].filter((text) => !text.endsWith('\r'));
  const out = execFileSync(POLICY_TOOL, [], { input: `${corpus.join('\n')}\n`, maxBuffer: 1 << 30 }).toString('utf8');
  const records = out.trimEnd().split('\n').map((line) => JSON.parse(line));
  assert.deepEqual(records.map((r) => r.url), corpus, 'one answer per address, in order');

  const allowed = new Set(CONFIG.allowedHosts);
  const violations = [];
  let approved = 0;
  for (const r of records) {
    let url = null;
    try { url = new URL(r.url); } catch { /* refused: agrees with no approval */ }
    // An approved origin is http or https on its default port, which WHATWG then omits.
    const web = (u, hosts) => u && ['http:', 'https:'].includes(u.protocol) && u.port === '' && hosts.has(u.hostname);
    const portal = web(url, new Set([P]));
    const blob = url?.protocol === 'blob:' && web(new URL(url.origin === 'null' ? 'x:' : url.origin), new Set([P]));
    const claims = [
      ['isPortalUrl', r.isPortalUrl, portal],
      ['isBlobPortalUrl', r.isBlobPortalUrl, blob],
      ['isAllowedNavigation(false)', r.isAllowedNavigation.false, portal || blob],
      ['isAllowedNavigation(true)', r.isAllowedNavigation.true, portal || blob || r.url === 'about:blank'],
      ...KINDS.map((kind) => [`isAllowedCdnRequest(${kind})`, r.isAllowedCdnRequest[kind],
        web(url, allowed) || blob || (kind === 'image' && r.url.startsWith('data:image/'))]),
    ];
    approved += claims.some(([, yes]) => yes) ? 1 : 0;
    for (const [name, yes, agreed] of claims) {
      if (yes && !agreed) violations.push(`${JSON.stringify(r.url)}: ${name}, WHATWG reads ${url?.origin ?? 'no URL'}`);
    }
  }
  assert.deepEqual(violations.slice(0, 20), []);
  // The corpus must reach the approvals, or the agreement above proves nothing.
  assert.ok(approved > 500, `${approved} of ${records.length} approved`);
});
