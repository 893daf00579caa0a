// MD5 (RFC 1321): the digest of a byte range as 16 bytes, or as 32 upper-case hex digits.
#pragma once

#include <cstdint>
#include <string>

namespace vornel {

// Writes the 16-byte digest of `length` bytes at `input` to `digest`; returns 1.
int Md5Digest(const void* input, std::uint32_t length, std::uint8_t digest[16]);

// The digest as "%02X" per byte; the empty text when `input` is null or `length` is 0.
std::string Md5HexText(const void* input, std::uint32_t length);
std::string Md5HexText(const std::string& text);

// The running computation, for inputs that arrive in pieces.
class Md5Context {
 public:
  Md5Context();
  ~Md5Context();
  void Update(const std::uint8_t* data, std::size_t length);
  void Final(std::uint8_t digest[16]);

 private:
  void Transform(const std::uint8_t block[64]);

  std::uint32_t state_[4];
  std::uint64_t bitCount_;
  std::uint8_t buffer_[64];
};

}  // namespace vornel
