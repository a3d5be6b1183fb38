// Reading PNG files in the tests: the headless host's 8-bit indexed frames
// and Chromium's RGB(A) screenshots. Nothing else is needed of the format.
import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const CHANNELS = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };  // by colour type

function paeth(a, b, c) {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Decodes a PNG (8 bits per channel, not interlaced) into
// { width, height, channels, colourType, pixels, palette } where pixels
// holds channels bytes per pixel and palette is [[r, g, b], ...] or null.
export function decodePng(data) {
  if (typeof data === 'string') data = readFileSync(data);
  if (!data.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG file');
  let at = 8, width = 0, height = 0, depth = 0, colourType = 0, interlace = 0, palette = null;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at), type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      depth = body[8]; colourType = body[9]; interlace = body[12];
    } else if (type === 'PLTE') {
      palette = [];
      for (let i = 0; i + 2 < body.length; i += 3) palette.push([body[i], body[i + 1], body[i + 2]]);
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  if (depth !== 8 || interlace !== 0 || !(colourType in CHANNELS)) throw new Error(`unsupported PNG (depth ${depth}, type ${colourType})`);
  const channels = CHANNELS[colourType], stride = width * channels;
  const raw = inflateSync(Buffer.concat(idat));
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = y * stride, up = out - stride;
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? pixels[out + x - channels] : 0, b = y > 0 ? pixels[up + x] : 0;
      const c = x >= channels && y > 0 ? pixels[up + x - channels] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      pixels[out + x] = (line[x] + predictor) & 0xff;
    }
  }
  return { width, height, channels, colourType, pixels, palette };
}

// FNV-1a over a frame's 64000 indices and then its DAC's 768 components, as
// the page hashes each presented frame (hosts/web/picture.cpp).
export function frameHash(indices, dac) {
  let h = 2166136261;
  const add = (byte) => { h = Math.imul(h ^ byte, 16777619) >>> 0; };
  for (let i = 0; i < indices.length; i++) add(indices[i]);
  for (const entry of dac) for (const c of entry) add(c);
  return h >>> 0;
}

// A frame file of the headless host: its indices and its DAC (the PNG keeps
// 8-bit colours, the DAC 6-bit ones, widened as (c << 2) | (c >> 4)).
export function readFrame(path) {
  const png = decodePng(path);
  const dac = png.palette.map((rgb) => rgb.map((c) => c >> 2));
  while (dac.length < 256) dac.push([0, 0, 0]);
  return { indices: png.pixels, dac, palette: png.palette, hash: frameHash(png.pixels, dac) };
}
