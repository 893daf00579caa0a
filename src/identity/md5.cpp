// MD5 as RFC 1321 defines it: 64-byte blocks, four rounds of sixteen steps, a 64-bit bit
// count and the standard padding. The context is wiped when the digest is produced.
#include "identity/md5.h"

#include <cstring>

namespace vornel {
namespace {

// The count n must lie from 1 to 31, since a shift by 32 is undefined for a 32-bit value. The
// steps pass 4 to 23.
inline std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Built byte by byte, so the result is the same on any host byte order and p needs no alignment,
// which matters because Update passes the caller's own memory to Transform. Bytes 01 02 03 04 give
// 0x04030201.
inline std::uint32_t LoadLittleEndian(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void StoreLittleEndian(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// One step. The message word and constant are added first: they do not depend on the
// previous step, so the processor can add them while b, c and d are still being computed.
#define VORNEL_MD5_STEP(f, a, b, c, d, x, s, t) \
  (a) += (x) + (t);                             \
  (a) += f((b), (c), (d));                      \
  (a) = RotateLeft((a), (s)) + (b)

// The second round's function, (x & z) | (y & ~z), as two additions: the halves never
// overlap, and y & ~z is ready before x.
#define VORNEL_MD5_STEP_G(a, b, c, d, x, s, t) \
  (a) += (x) + (t);                            \
  (a) += (c) & ~(d);                           \
  (a) += (b) & (d);                            \
  (a) = RotateLeft((a), (s)) + (b)

// Picks bit by bit: where x has a 1 the result is y's bit, where it has a 0 it is z's.
inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
inline std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

}  // namespace

// The starting state is fixed by the standard. Stored low byte first, the first word reads 01 23
// 45 67.
Md5Context::Md5Context() : state_{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u}, bitCount_(0), buffer_{} {}

// Final leaves state and buffer as they are; the wiping happens here, so a context holds message
// bytes until it goes out of scope.
Md5Context::~Md5Context() {
  std::memset(state_, 0, sizeof state_);
  std::memset(buffer_, 0, sizeof buffer_);
  bitCount_ = 0;
  // Keeps the compiler from dropping the clearing of memory it sees no later use of.
  __asm__ __volatile__("" : : "r"(this) : "memory");
}

// Mixes exactly 64 bytes into the state. It neither reads nor changes bitCount_, which is Update's
// to keep.
void Md5Context::Transform(const std::uint8_t block[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(block + 4 * i);
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];

  // Each step overwrites only its first argument, and the roles shift by one place per step, so
  // after four steps the names stand as they began. This round takes the words in order.
  VORNEL_MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478u);
  VORNEL_MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756u);
  VORNEL_MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070dbu);
  VORNEL_MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceeeu);
  VORNEL_MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0fafu);
  VORNEL_MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62au);
  VORNEL_MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613u);
  VORNEL_MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501u);
  VORNEL_MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8u);
  VORNEL_MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7afu);
  VORNEL_MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1u);
  VORNEL_MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7beu);
  VORNEL_MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122u);
  VORNEL_MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193u);
  VORNEL_MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438eu);
  VORNEL_MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821u);

  // The word index moves on by 5 modulo 16, starting at 1: 1, 6, 11, 0 and so on.
  VORNEL_MD5_STEP_G(a, b, c, d, x[1], 5, 0xf61e2562u);
  VORNEL_MD5_STEP_G(d, a, b, c, x[6], 9, 0xc040b340u);
  VORNEL_MD5_STEP_G(c, d, a, b, x[11], 14, 0x265e5a51u);
  VORNEL_MD5_STEP_G(b, c, d, a, x[0], 20, 0xe9b6c7aau);
  VORNEL_MD5_STEP_G(a, b, c, d, x[5], 5, 0xd62f105du);
  VORNEL_MD5_STEP_G(d, a, b, c, x[10], 9, 0x02441453u);
  VORNEL_MD5_STEP_G(c, d, a, b, x[15], 14, 0xd8a1e681u);
  VORNEL_MD5_STEP_G(b, c, d, a, x[4], 20, 0xe7d3fbc8u);
  VORNEL_MD5_STEP_G(a, b, c, d, x[9], 5, 0x21e1cde6u);
  VORNEL_MD5_STEP_G(d, a, b, c, x[14], 9, 0xc33707d6u);
  VORNEL_MD5_STEP_G(c, d, a, b, x[3], 14, 0xf4d50d87u);
  VORNEL_MD5_STEP_G(b, c, d, a, x[8], 20, 0x455a14edu);
  VORNEL_MD5_STEP_G(a, b, c, d, x[13], 5, 0xa9e3e905u);
  VORNEL_MD5_STEP_G(d, a, b, c, x[2], 9, 0xfcefa3f8u);
  VORNEL_MD5_STEP_G(c, d, a, b, x[7], 14, 0x676f02d9u);
  VORNEL_MD5_STEP_G(b, c, d, a, x[12], 20, 0x8d2a4c8au);

  // The index now moves on by 3 from 5: 5, 8, 11, 14, 1.
  VORNEL_MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942u);
  VORNEL_MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681u);
  VORNEL_MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122u);
  VORNEL_MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380cu);
  VORNEL_MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44u);
  VORNEL_MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9u);
  VORNEL_MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60u);
  VORNEL_MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70u);
  VORNEL_MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6u);
  VORNEL_MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fau);
  VORNEL_MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085u);
  VORNEL_MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05u);
  VORNEL_MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039u);
  VORNEL_MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5u);
  VORNEL_MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8u);
  VORNEL_MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665u);

  // The index moves on by 7 from 0: 0, 7, 14, 5.
  VORNEL_MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244u);
  VORNEL_MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97u);
  VORNEL_MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7u);
  VORNEL_MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039u);
  VORNEL_MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3u);
  VORNEL_MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92u);
  VORNEL_MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47du);
  VORNEL_MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1u);
  VORNEL_MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4fu);
  VORNEL_MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0u);
  VORNEL_MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314u);
  VORNEL_MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1u);
  VORNEL_MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82u);
  VORNEL_MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235u);
  VORNEL_MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bbu);
  VORNEL_MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391u);

  // The block's result is added to the state it began with, modulo 2^32, which chains each block
  // to those before it.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

// Between calls buffer_ holds the bytes that do not yet fill a block, 0 to 63 of them, and their
// number is derived from bitCount_. With 60 waiting, 70 new bytes split into 4 that complete the
// buffer, 64 hashed straight from data and 2 kept.
void Md5Context::Update(const std::uint8_t* data, std::size_t length) {
  // A null data pointer is therefore fine with length 0, as memcpy is not reached.
  if (length == 0) return;
  // Must be taken before bitCount_ grows, or it would count the new bytes as already buffered.
  std::size_t used = static_cast<std::size_t>((bitCount_ >> 3) & 63);
  bitCount_ += static_cast<std::uint64_t>(length) << 3;
  if (used != 0) {
    const std::size_t room = 64 - used;
    if (length < room) {
      std::memcpy(buffer_ + used, data, length);
      return;
    }
    std::memcpy(buffer_ + used, data, room);
    Transform(buffer_);
    data += room;
    length -= room;
  }
  for (; length >= 64; data += 64, length -= 64) Transform(data);
  if (length != 0) std::memcpy(buffer_, data, length);
}

// Ends the computation: the padding goes through Update and alters state and count, so a second
// call or a later Update would not continue the original message.
void Md5Context::Final(std::uint8_t digest[16]) {
  std::uint8_t lengthBytes[8];
  // The message length is saved before padding, because Update counts the padding bytes too.
  for (int i = 0; i < 8; ++i) lengthBytes[i] = static_cast<std::uint8_t>(bitCount_ >> (8 * i));
  const std::size_t used = static_cast<std::size_t>((bitCount_ >> 3) & 63);
  static const std::uint8_t kPadding[64] = {0x80};
  // Pads to 56 bytes modulo 64, with at least one byte. After 3 bytes 53 are added; at 56 there is
  // no room left for the length, so 64 are added and a further block is used.
  Update(kPadding, used < 56 ? 56 - used : 120 - used);
  // These eight bytes complete the block, so Transform has run and the buffer is empty before
  // state_ is read.
  Update(lengthBytes, 8);
  for (int i = 0; i < 4; ++i) StoreLittleEndian(digest + 4 * i, state_[i]);
}

#undef VORNEL_MD5_STEP
#undef VORNEL_MD5_STEP_G

// Empty input still yields a digest, that of the empty message, unlike Md5HexText.
int Md5Digest(const void* input, std::uint32_t length, std::uint8_t digest[16]) {
  Md5Context context;
  context.Update(static_cast<const std::uint8_t*>(input), length);
  context.Final(digest);
  return 1;
}

std::string Md5HexText(const void* input, std::uint32_t length) {
  if (input == nullptr || length == 0) return std::string();
  std::uint8_t digest[16];
  Md5Digest(input, length, digest);
  static const char kHexDigits[] = "0123456789ABCDEF";
  std::string text(32, '0');
  // The high half of each byte comes first: 0x0A becomes "0A".
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = kHexDigits[digest[i] >> 4];
    text[2 * i + 1] = kHexDigits[digest[i] & 15];
  }
  return text;
}

// Hashes the whole string by its size, zero bytes included.
std::string Md5HexText(const std::string& text) {
  return Md5HexText(text.data(), static_cast<std::uint32_t>(text.size()));
}

}  // namespace vornel
