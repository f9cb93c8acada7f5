// FileMD5Digest: the MD5 of a file through the system's own cryptography (CryptoAPI), read in chunks.
#include "file_md5_digest.h"

#include <windows.h>
#include <wincrypt.h>

#include <memory>

namespace {

constexpr DWORD ChunkBytes = 1 << 20;
constexpr DWORD Md5Bytes = 16;

struct HandleCloser {
  void operator()(HANDLE file) const { CloseHandle(file); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

struct ProviderReleaser {
  void operator()(void* provider) const { CryptReleaseContext(reinterpret_cast<HCRYPTPROV>(provider), 0); }
};
using Provider = std::unique_ptr<void, ProviderReleaser>;

struct HashDestroyer {
  void operator()(void* hash) const { CryptDestroyHash(reinterpret_cast<HCRYPTHASH>(hash)); }
};
using Hash = std::unique_ptr<void, HashDestroyer>;

// Only plain disk files: a device or pipe name (CON, \\.\pipe\...) would block or never end.
FileHandle OpenReadableFile(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  FileHandle owned(file);
  if (GetFileType(file) != FILE_TYPE_DISK) return nullptr;
  return owned;
}

// Hashes the file up to its end. Only chunk lengths are counted, so files beyond 4 GiB need nothing special.
bool HashFile(HANDLE file, BYTE (&md5)[Md5Bytes]) {
  HCRYPTPROV rawProvider = 0;
  if (!CryptAcquireContextA(&rawProvider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return false;
  Provider provider(reinterpret_cast<void*>(rawProvider));
  HCRYPTHASH rawHash = 0;
  if (!CryptCreateHash(rawProvider, CALG_MD5, 0, 0, &rawHash)) return false;
  Hash hash(reinterpret_cast<void*>(rawHash));
  std::unique_ptr<BYTE[]> chunk(new (std::nothrow) BYTE[ChunkBytes]);
  if (!chunk) return false;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, chunk.get(), ChunkBytes, &got, nullptr)) return false;
    if (got == 0) break;
    if (!CryptHashData(rawHash, chunk.get(), got, 0)) return false;
  }
  DWORD size = Md5Bytes;
  return CryptGetHashParam(rawHash, HP_HASHVAL, md5, &size, 0) && size == Md5Bytes;
}

char* HexText(const BYTE (&md5)[Md5Bytes]) {
  static constexpr char Digits[] = "0123456789abcdef";
  auto* text = static_cast<char*>(LocalAlloc(LMEM_FIXED, Md5Bytes * 2 + 1));
  if (!text) return nullptr;
  for (DWORD i = 0; i < Md5Bytes; ++i) {
    text[2 * i] = Digits[md5[i] >> 4];
    text[2 * i + 1] = Digits[md5[i] & 0xF];
  }
  text[Md5Bytes * 2] = '\0';
  return text;
}

}  // namespace

extern "C" void __cdecl FileMD5Digest(char** digest, const char* path) {
  if (!digest || !path) return;
  FileHandle file = OpenReadableFile(path);
  if (!file) return;
  BYTE md5[Md5Bytes];
  if (!HashFile(file.get(), md5)) return;
  *digest = HexText(md5);
}
