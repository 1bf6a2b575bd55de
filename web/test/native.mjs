// The native program, headless, as the reference the page is held to: its
// traces and its snapshots (indexed PNG pictures, read back here).
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { root } from './browser.mjs';

export const nativeProgram = process.env.SPINDREL_NATIVE || join(root, 'build', 'test', 'spindrel');

// A folder for native runs; runs in the same folder share cache files.
export function nativeFolder() {
  const dir = mkdtempSync(join(tmpdir(), 'spindrel-native-'));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// Runs the program headless in `dir`: its exit code, its trace lines and its
// other output.
export function runNative(dir, args) {
  const r = spawnSync(nativeProgram, ['--headless', '--trace', ...args], { cwd: dir, encoding: 'utf8' });
  if (r.error) throw r.error;
  return { code: r.status, stdout: r.stdout, trace: traceOf(r.stderr), stderr: r.stderr };
}

function traceOf(text) {
  return text.split('\n').filter((l) => l.startsWith('trace '));
}

// A PNG's header fields, its palette (8-bit entries) and its pixel bytes
// unfiltered, `bytesPerPixel` to a pixel; colour type and bit depth checked.
function readPng(path, colourType, bytesPerPixel, what) {
  const data = readFileSync(path);
  let at = 8;
  let width = 0;
  let height = 0;
  let palette = null;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== colourType || body[12] !== 0) throw new Error(`${path}: not ${what}`);
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * bytesPerPixel;
  const bytes = new Uint8Array(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; ++i) {
      const v = raw[y * (stride + 1) + 1 + i];
      const left = i >= bytesPerPixel ? bytes[y * stride + i - bytesPerPixel] : 0;
      const up = y > 0 ? bytes[(y - 1) * stride + i] : 0;
      const upLeft = i >= bytesPerPixel && y > 0 ? bytes[(y - 1) * stride + i - bytesPerPixel] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      bytes[y * stride + i] = (v + predicted) & 255;
    }
  }
  return { width, height, palette, bytes };
}

// An 8-bit indexed PNG as the program writes them: indices and the palette
// as 6-bit DAC values (each 8-bit entry is (v << 2) | (v >> 4)).
export function readIndexedPng(path) {
  const png = readPng(path, 3, 1, 'an 8-bit indexed PNG');
  const palette = png.palette && Uint8Array.from(png.palette, (v) => v >> 2);
  return { width: png.width, height: png.height, indices: png.bytes, palette };
}

// An 8-bit RGB PNG (as recordings at --record-size are written): its pixels
// as RGBA bytes, alpha 255, as a canvas holds them.
export function readRgbPng(path) {
  const { width, height, bytes: rgb } = readPng(path, 2, 3, 'an 8-bit RGB PNG');
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    rgba.set(rgb.subarray(3 * i, 3 * i + 3), 4 * i);
    rgba[4 * i + 3] = 255;
  }
  return { width, height, rgba };
}
