// png_pixels.mjs — a PNG read back as its pixels' colours, for the browser tests (the JavaScript
// side of png_image.hpp): what a person would see, whatever the colour type and bit depth.
//
// Usage:  const image = readPng(bytes);   // { width, height, rgb }: rgb[3 * (y * width + x) + 0..2]
//         const same = differingPixels(a, b);  // 0 when both show the same colours everywhere
// Reads colour types 0 (grey), 2 (RGB), 3 (palette), 4 and 6 (with alpha, which is dropped),
// bit depths 1 to 8, not interlaced, with any of the five row filters.
// Errors: throws on a file that is not such a PNG, or whose chunk CRCs or zlib check are wrong.
import { crc32, inflateSync } from 'node:zlib';

const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

export function readPng(bytes) {
  const data = Buffer.from(bytes);
  if (!data.subarray(0, 8).equals(signature)) throw new Error('not a PNG');
  let header = null;
  let palette = null;
  const compressed = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (crc32(data.subarray(at + 4, at + 8 + length)) !== data.readUInt32BE(at + 8 + length))
      throw new Error(`the CRC of the ${type} chunk is wrong`);
    if (type === 'IHDR') {
      header = {
        width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colourType: body[9],
        interlace: body[12],
      };
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      compressed.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  if (!header || header.interlace !== 0 || header.depth > 8) throw new Error('unsupported PNG');
  const { width, height, depth, colourType } = header;
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colourType];
  if (!channels || (colourType === 3 && !palette)) throw new Error('unsupported PNG colour type');
  const raw = inflateSync(Buffer.concat(compressed));
  const bitsPerPixel = channels * depth;
  const stride = Math.ceil((width * bitsPerPixel) / 8);
  const step = Math.max(1, bitsPerPixel >> 3);  // bytes back to the same channel of the pixel to the left
  const rows = new Uint8Array(height * stride);
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = rows.subarray(y * stride, (y + 1) * stride);
    for (let k = 0; k < stride; ++k) {
      const a = k >= step ? row[k - step] : 0;
      const b = previous[k];
      const c = k >= step ? previous[k - step] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[k] = (line[k] + predicted) & 0xff;
    }
    previous = row;
  }
  const sample = (row, index) => {  // the index-th sample of a row, of `depth` bits
    const bit = index * depth;
    return (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
  };
  const scale = 255 / ((1 << depth) - 1);
  const rgb = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; ++y) {
    const row = rows.subarray(y * stride, (y + 1) * stride);
    for (let x = 0; x < width; ++x) {
      const out = 3 * (y * width + x);
      if (colourType === 3) {
        const index = sample(row, x);
        rgb.set(palette.subarray(3 * index, 3 * index + 3), out);
      } else if (colourType === 0 || colourType === 4) {
        rgb.fill(Math.round(sample(row, x * channels) * scale), out, out + 3);
      } else {
        for (let k = 0; k < 3; ++k) rgb[out + k] = Math.round(sample(row, x * channels + k) * scale);
      }
    }
  }
  return { width, height, rgb };
}

// The pixels whose colours differ (all of them when the sizes differ).
export function differingPixels(a, b) {
  if (a.width !== b.width || a.height !== b.height) return Math.max(a.width * a.height, b.width * b.height);
  let differing = 0;
  for (let k = 0; k < a.rgb.length; k += 3)
    if (a.rgb[k] !== b.rgb[k] || a.rgb[k + 1] !== b.rgb[k + 1] || a.rgb[k + 2] !== b.rgb[k + 2]) ++differing;
  return differing;
}
