// query_test.js -- the page's query-string parser under Node.js: the program's arguments,
// the files the run writes, and which button script the page fetches and where it puts it.
// Usage: node query_test.js SOURCE_DIR
'use strict';
const assert = require('assert');
const path = require('path');
const { parseQuery } = require(path.resolve(process.argv[2], 'web', 'covert-page.js'));

const PAGE = 'http://127.0.0.1:8123/covert.html';
const cases = [
  ['?warp=1&frames=300&headless&trace',
   { args: ['--warp', '1', '--frames', '300', '--headless', '--trace', '-'], outputs: [], input: null }],
  ['?input=level1.txt&frames=9',
   { args: ['--input', '/input/level1.txt', '--frames', '9'], outputs: [], input: ['/level1.txt', '/input/level1.txt'] }],
  // Given twice, the last script counts, as on the desktop: fetched into the name the
  // program reads.
  ['?input=level1.txt&input=scripts/level2.txt',
   { args: ['--input', '/input/level1.txt', '--input', '/input/level2.txt'], outputs: [],
     input: ['/scripts/level2.txt', '/input/level2.txt'] }],
  // A script elsewhere is not fetched; the program says it cannot read it.
  ['?input=http://elsewhere.example/x.txt', { args: ['--input', 'http://elsewhere.example/x.txt'], outputs: [], input: null }],
  ['?input=level1.txt&input=http://elsewhere.example/x.txt',
   { args: ['--input', '/input/level1.txt', '--input', 'http://elsewhere.example/x.txt'], outputs: [], input: null }],
  ['?input=http://[', { args: ['--input', 'http://['], outputs: [], input: null }],
  ['?input=', { args: ['--input'], outputs: [], input: null }],
  ['?input=level1.txt&input', { args: ['--input', '/input/level1.txt', '--input'], outputs: [], input: null }],
  ['?record&frames=10', { args: ['--record', '--frames', '10'], outputs: [], input: null }],
  ['?input=/', { args: ['--input', '/input/input'], outputs: [], input: ['/', '/input/input'] }],
  // The outputs the page offers afterwards, folders among them (the program refuses those).
  ['?trace=/data&record=r.txt&screenshot=1:/&screenshot=5&trace',
   { args: ['--trace', '/data', '--record', 'r.txt', '--screenshot', '1:/', '--screenshot', '5', '--trace', '-'],
     outputs: ['/data', 'r.txt', '/'], input: null }],
];
let failed = 0;
for (const [search, want] of cases) {
  try {
    const got = parseQuery(search, PAGE + search);
    assert.deepStrictEqual(got.args, want.args);
    assert.deepStrictEqual(got.outputs, want.outputs);
    assert.deepStrictEqual(got.inputUrl === null ? null : [got.inputUrl.pathname, got.inputPath],
                           want.input);
    if (want.input === null) assert.strictEqual(got.inputPath, null);
    console.log('ok: ' + search);
  } catch (e) {
    console.log('FAIL: ' + search + ': ' + e.message);
    ++failed;
  }
}
console.log(failed ? failed + ' case(s) failed' : 'all ' + cases.length + ' query cases passed');
process.exit(failed ? 1 : 0);
