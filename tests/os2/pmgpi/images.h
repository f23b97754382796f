// Small image files built in memory for the graphics tests: BMP files of every depth, and
// ICO files around them. Pels are given top row first as 0xAARRGGBB.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace testimg {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8 & 0xFF);
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void Set32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < 4 || at > b.size() - 4) throw std::out_of_range("Set32 past the end");
  uint8_t le[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  std::memcpy(b.data() + at, le, 4);
}

struct Dib {
  int width = 2, height = 2;
  int bits = 24;
  bool topDown = false;
  std::vector<uint32_t> palette;      // for 1, 4 and 8 bits
  std::vector<uint32_t> pels;         // top row first: colours, or palette indexes
  std::vector<uint32_t> masks;        // bit fields (compression 3) when not empty
  uint32_t headerSize = 40;           // 12, 40 or 108
};

// The header, palette and rows of a device-independent bitmap (no file header).
inline Bytes DibBytes(const Dib& d, bool icoMask = false, const std::vector<int>& andMask = {}) {
  Bytes b;
  Put32(b, d.headerSize);
  int h = icoMask ? d.height * 2 : d.height;
  if (d.headerSize == 12) {
    Put16(b, d.width);
    Put16(b, h);
    Put16(b, 1);
    Put16(b, d.bits);
  } else {
    Put32(b, d.width);
    Put32(b, static_cast<uint32_t>(d.topDown ? -h : h));
    Put16(b, 1);
    Put16(b, d.bits);
    Put32(b, d.masks.empty() ? 0 : 3);
    for (int i = 0; i < 3; ++i) Put32(b, 0);  // image size, resolutions
    Put32(b, static_cast<uint32_t>(d.palette.size()));
    Put32(b, 0);
    if (d.headerSize == 108) {
      for (int i = 0; i < 4; ++i) Put32(b, i < static_cast<int>(d.masks.size()) ? d.masks[i] : 0);
      while (b.size() < 108) b.push_back(0);
    } else {
      for (uint32_t m : d.masks) Put32(b, m);
    }
  }
  for (uint32_t c : d.palette) {
    b.push_back(c & 0xFF);
    b.push_back(c >> 8 & 0xFF);
    b.push_back(c >> 16 & 0xFF);
    if (d.headerSize != 12) b.push_back(0);
  }
  size_t stride = (static_cast<size_t>(d.width) * d.bits + 31) / 32 * 4;
  for (int r = 0; r < d.height; ++r) {
    int y = d.topDown ? r : d.height - 1 - r;  // bottom row first unless top-down
    Bytes row(stride, 0);
    for (int x = 0; x < d.width; ++x) {
      uint32_t v = d.pels[static_cast<size_t>(y) * d.width + x];
      size_t bit = static_cast<size_t>(x) * d.bits;
      switch (d.bits) {
        case 1: case 4: case 8:
          row[bit / 8] |= static_cast<uint8_t>(v << (8 - d.bits - bit % 8));
          break;
        case 16:
          row[x * 2] = v & 0xFF;
          row[x * 2 + 1] = v >> 8 & 0xFF;
          break;
        case 24:
          row[x * 3] = v & 0xFF;
          row[x * 3 + 1] = v >> 8 & 0xFF;
          row[x * 3 + 2] = v >> 16 & 0xFF;
          break;
        case 32:
          for (int i = 0; i < 4; ++i) row[x * 4 + i] = v >> (8 * i) & 0xFF;
          break;
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  if (icoMask) {
    size_t ms = (static_cast<size_t>(d.width) + 31) / 32 * 4;
    for (int r = 0; r < d.height; ++r) {
      int y = d.height - 1 - r;
      Bytes row(ms, 0);
      for (int x = 0; x < d.width; ++x)
        if (!andMask.empty() && andMask[static_cast<size_t>(y) * d.width + x])
          row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      b.insert(b.end(), row.begin(), row.end());
    }
  }
  return b;
}

// A BMP file: file header, then the bitmap.
inline Bytes BmpFile(const Dib& d) {
  Bytes dib = DibBytes(d);
  Bytes b = {'B', 'M'};
  Put32(b, static_cast<uint32_t>(14 + dib.size()));
  Put32(b, 0);
  size_t palette = d.palette.size() * (d.headerSize == 12 ? 3 : 4);
  size_t masks = d.headerSize == 40 ? d.masks.size() * 4 : 0;
  Put32(b, static_cast<uint32_t>(14 + d.headerSize + masks + palette));
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

// An ICO file of the given images (each a DIB with its AND mask, or PNG bytes).
inline Bytes IcoFile(const std::vector<std::pair<int, Bytes>>& images, uint16_t type = 1) {
  Bytes b;
  Put16(b, 0);
  Put16(b, type);
  Put16(b, static_cast<uint32_t>(images.size()));
  size_t offset = 6 + 16 * images.size();
  for (auto& [size, bytes] : images) {
    b.push_back(static_cast<uint8_t>(size));
    b.push_back(static_cast<uint8_t>(size));
    b.push_back(0);
    b.push_back(0);
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, static_cast<uint32_t>(bytes.size()));
    Put32(b, static_cast<uint32_t>(offset));
    offset += bytes.size();
  }
  for (auto& im : images) b.insert(b.end(), im.second.begin(), im.second.end());
  return b;
}

// A square image of one colour, as a 32-bit DIB for an ICO entry.
inline Bytes SolidIconDib(int size, uint32_t argb) {
  Dib d;
  d.width = d.height = size;
  d.bits = 32;
  d.pels.assign(static_cast<size_t>(size) * size, argb);
  return DibBytes(d, true);
}

}  // namespace testimg
