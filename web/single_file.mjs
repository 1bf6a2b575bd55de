// Makes the one-file page: node single_file.mjs FOLDER writes FOLDER/spindrel.html
// from the built page in FOLDER (index.html, page.js, spindrel.js,
// spindrel.wasm): the scripts inline and the WebAssembly gzipped in base64,
// which page.js unpacks (DecompressionStream) and instantiates from memory.
// It plays opened from disk, since it loads nothing. (Gzipped first, the
// WebAssembly takes a fifth less than as plain base64 once the file itself
// is gzipped.)
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

const folder = process.argv[2];
if (!folder) {
  console.error('usage: node single_file.mjs FOLDER');
  process.exit(2);
}
const read = (name) => readFileSync(join(folder, name));

// A script's text inside <script>...</script>: nothing in it may close the
// element early.
function inline(code) {
  return code.replace(/<\/(script)/gi, '<\\/$1').replace(/<!--/g, '<\\!--');
}

let html = read('index.html').toString('utf8');
const replace = (pattern, by) => {
  if (!pattern.test(html)) throw new Error(`index.html: no ${pattern}`);
  html = html.replace(pattern, () => by);
};
replace(/<link rel="preload"[^>]*>\n/g, '');
replace(/<script src="page\.js"><\/script>/,
  `<script type="application/octet-stream" id="spindrel-wasm">${gzipSync(read('spindrel.wasm'), { level: 9 }).toString('base64')}</script>\n` +
  `<script>${inline(read('page.js').toString('utf8'))}</script>`);
replace(/<script src="spindrel\.js" async><\/script>/, `<script>${inline(read('spindrel.js').toString('utf8'))}</script>`);
writeFileSync(join(folder, 'spindrel.html'), html);
