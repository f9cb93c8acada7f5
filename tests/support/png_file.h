// Pictures of the screen as PNG files (stored deflate blocks: no compression library needed).
#pragma once
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace png_file {

// Bitwise CRC-32 as PNG chunks use it, without a table: each byte is folded in and shifted eight
// times, 0u - (crc & 1) being all ones when the low bit is set; the caller inverts the result.
inline std::uint32_t Crc(const std::uint8_t* data, size_t size, std::uint32_t crc = 0xFFFFFFFFu) {
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

inline void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  auto be32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  be32(static_cast<std::uint32_t>(data.size()));
  // The CRC covers the chunk type and data but not the length, so it starts here.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  be32(Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

// rgb: width * height pixels, 3 bytes each, top row first.
inline bool Write(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
  std::vector<std::uint8_t> raw;
  // Each row is prefixed with a filter-type byte; rgb must hold width * height * 3 bytes.
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), rgb.begin() + static_cast<size_t>(y) * width * 3, rgb.begin() + static_cast<size_t>(y + 1) * width * 3);
  }
  // zlib stream header, then the raw rows in stored deflate blocks, then the Adler-32 sum of the
  // raw rows.
  std::vector<std::uint8_t> z{0x78, 0x01};
  std::uint32_t a = 1, b = 0;
  // Adler-32: a sums the bytes, b sums the running a, both modulo 65521.
  for (std::uint8_t byte : raw) a = (a + byte) % 65521, b = (b + a) % 65521;
  // Stored blocks hold at most 65535 bytes: a 200 x 200 image has 601-byte rows, 120200 bytes, so
  // two blocks of 65535 and 54665, only the second marked final; `pos == 0` gives empty input one
  // empty final block.
  for (size_t pos = 0; pos < raw.size() || pos == 0;) {
    size_t n = std::min<size_t>(65535, raw.size() - pos);
    bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    // Block length, then its ones' complement, both little-endian as deflate requires.
    z.push_back(n & 0xFF), z.push_back(n >> 8), z.push_back(~n & 0xFF), z.push_back((~n >> 8) & 0xFF);
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
    pos += n;
    if (last) break;
  }
  std::uint32_t adler = (b << 16) | a;
  // The Adler sum, unlike the block lengths, is stored big-endian.
  for (int shift = 24; shift >= 0; shift -= 8) z.push_back(static_cast<std::uint8_t>(adler >> shift));

  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  // IHDR holds width and height big-endian, then bit depth and colour type, and zeros for
  // compression, filter and interlace.
  for (std::uint32_t v : {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(v >> shift));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // False when the file could not be opened or written.
  return file.good();
}

// A rectangle of the screen; false when the screen cannot be read or the file not written.
inline bool CaptureScreenPart(const RECT& r, const std::string& path) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  // A negative height makes a top-down DIB, so rows come out top row first as Write expects; each
  // 32-bit pixel lies in memory as blue, green, red, unused.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const bool copied = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != FALSE;
  // Flushes batched GDI work so the copied pixels are in the bits before they are read.
  GdiFlush();
  std::vector<std::uint8_t> rgb;
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  // Red sits in bits 16-23, green in 8-15 and blue in 0-7 of each pixel; they become three RGB
  // bytes.
  for (int i = 0; copied && i < width * height; ++i)
    rgb.insert(rgb.end(), {static_cast<std::uint8_t>(pixels[i] >> 16), static_cast<std::uint8_t>(pixels[i] >> 8),
                           static_cast<std::uint8_t>(pixels[i])});
  // The GDI objects are released before writing, whether or not the copy worked.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return copied && Write(path, width, height, rgb);
}

// The window as it shows on the screen (frame included).
inline bool CaptureWindow(HWND window, const std::string& path) {
  RECT r;
  GetWindowRect(window, &r);
  return CaptureScreenPart(r, path);
}

inline bool CaptureScreen(const std::string& path) {
  // SM_CXSCREEN and SM_CYSCREEN give the primary display's size, so other monitors are left out.
  return CaptureScreenPart({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, path);
}

}  // namespace png_file
