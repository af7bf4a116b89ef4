// fuzz_page_query.js -- the page's query-string parser on random query strings from a
// fixed seed: it never throws, every argument it gives comes from the query, the outputs
// are among the arguments, and the script it fetches is the last one given, put where
// the program reads it.
// Usage: node fuzz_page_query.js SOURCE_DIR RUNS
'use strict';
const path = require('path');
const { parseQuery } = require(path.resolve(process.argv[2], 'web', 'covert-page.js'));
const runs = Number(process.argv[3] || 20000);
const PAGE = 'http://127.0.0.1:8123/dir/covert.html';

let seed = 12345;
function next(n) {
  seed = (seed * 1103515245 + 12345) >>> 0;
  return (seed >>> 8) % n;
}
const keys = ['input', 'trace', 'record', 'screenshot', 'frames', 'warp', 'headless', 'data', '', 'in%70ut', 'x'];
const pieces = ['level1.txt', '/', '..', '%2F', '%', '%zz', 'http://elsewhere.example/x', 'http://[', '//h/x',
                ':', '1:', '1:/', '=', '&', '?', '#', ' ', '+', '\u00e9', '\ud83d\ude00', 'data:text/plain,1',
                'javascript:1', '\\', '/input', 'a/b/c.txt', ''];
for (let run = 0; run < runs; ++run) {
  let query = '?';
  const parts = next(6);
  for (let p = 0; p < parts; ++p) {
    if (p) query += '&';
    query += keys[next(keys.length)];
    if (next(4)) {
      query += '=';
      for (let k = next(4); k >= 0; --k) query += pieces[next(pieces.length)];
    }
  }
  let got;
  try {
    got = parseQuery(query, PAGE + query);
  } catch (e) {
    console.log('FAIL: ' + JSON.stringify(query) + ' throws ' + e);
    process.exit(1);
  }
  const fail = (why) => {
    console.log('FAIL: ' + JSON.stringify(query) + ': ' + why + ': ' + JSON.stringify(got));
    process.exit(1);
  };
  const options = got.args.filter((a) => a.startsWith('--'));
  const given = [...new URLSearchParams(query).keys()];
  if (options.length < given.length) fail('an option went missing');
  for (const out of got.outputs)
    if (!got.args.includes(out) && !got.args.some((a) => a.endsWith(':' + out))) fail('an output not among the arguments');
  const last = got.args.lastIndexOf('--input');
  if (got.inputPath !== null) {
    if (last < 0 || got.args[last + 1] !== got.inputPath) fail('the script fetched is not the one the program reads');
    if (!got.inputPath.startsWith('/input/')) fail('the script is put outside /input');
    if (got.inputUrl.origin !== new URL(PAGE).origin) fail('a script from elsewhere is fetched');
  } else if (got.inputUrl !== null) {
    fail('an address without a path');
  }
}
console.log('ok: ' + runs + ' query strings');
