// Saves the whole screen as a PNG file (uncompressed deflate blocks: no library needed).
#pragma once
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace screen_shot {

// Bitwise CRC-32 as PNG chunks use it. The value is inverted on entry and exit, so a result passed
// back as crc continues over more data. Each bit step shifts right and XORs the polynomial only
// when the low bit was 1, because 0u - 1 is all ones and 0u - 0 is zero.
inline uint32_t Crc(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Big-endian, as PNG requires: 0x0000010A is written as 00 00 01 0A.
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A chunk is length, type, body and then a CRC over type and body only, which is why those two are
// joined before the CRC is taken.
inline void Chunk(std::vector<uint8_t>& png, const char* kind, const std::vector<uint8_t>& body) {
  Put32(png, static_cast<uint32_t>(body.size()));
  std::vector<uint8_t> typed(kind, kind + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  png.insert(png.end(), typed.begin(), typed.end());
  Put32(png, Crc(typed.data(), typed.size()));
}

// Returns false when the screen cannot be read or the file not written.
inline bool SaveScreen(const std::string& file) {
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  // The negative height asks for a top-down bitmap, so row 0 is the screen's top row, as PNG
  // expects; at 32 bits a row is exactly width*4 bytes with no padding, which the pixel index
  // below relies on.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  bool copied = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY) != FALSE;
  std::vector<uint8_t> raw;
  const auto* pixels = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < height; ++y) {
    // Every PNG row starts with filter type 0 (none), followed by RGB taken from the bitmap's B,
    // G, R, unused byte order.
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
      raw.insert(raw.end(), {p[2], p[1], p[0]});
    }
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // All GDI objects are released before this check, so a failed copy returns false without writing
  // a file.
  if (!copied) return false;

  // A zlib header followed by stored (uncompressed) deflate blocks; the Adler-32 of the raw rows,
  // two sums modulo 65521, closes the stream big-endian.
  std::vector<uint8_t> zlib{0x78, 0x01};
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block holds at most 65535 bytes: a final-flag byte, then LEN and its complement NLEN
  // little-endian, then the data. The at == 0 test still emits one empty final block for empty
  // input. For example, 100000 bytes become a 65535-byte block with flag 0 and a 34465-byte block
  // with flag 1.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    size_t size = std::min<size_t>(65535, raw.size() - at);
    zlib.push_back(at + size >= raw.size() ? 1 : 0);
    zlib.insert(zlib.end(), {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                             static_cast<uint8_t>(~size), static_cast<uint8_t>(~size >> 8)});
    zlib.insert(zlib.end(), raw.begin() + static_cast<ptrdiff_t>(at), raw.begin() + static_cast<ptrdiff_t>(at + size));
    if (at + size >= raw.size()) break;
  }
  Put32(zlib, (b << 16) | a);

  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(width));
  Put32(header, static_cast<uint32_t>(height));
  // Bit depth 8, colour type 2 (RGB), then default compression, filter method and no interlace.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", {});
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return out.good();
}

}  // namespace screen_shot
