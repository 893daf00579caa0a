// The ELF section reader: header, section header table, section-name string table, then the
// section's bytes, each range checked against the file before it is read.
#include "platform/linux/elf_section.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <new>

#include "platform/linux/file_tree.h"

namespace vornel::platform::linux_backend {
namespace {

// Looks up one section of an ELF image by name and returns its bytes. FindSection does the parsing
// and sees the image only through a ReadAt callback, so the same walk serves a memory buffer
// (FindElfSection) and an open file (ReadElfSectionFromFile). It goes from the identification
// bytes to the header layout, the section table, the name table and at last the section, each step
// using offsets read in the one before. Malformed input, a failed read and exhausted memory all
// come back as nullopt.
constexpr std::uint8_t kElfClass32 = 1;
constexpr std::uint8_t kElfClass64 = 2;
constexpr std::uint8_t kElfLittleEndian = 1;
constexpr std::uint32_t kSectionNoBits = 8;            // SHT_NOBITS: no bytes in the file
constexpr std::uint16_t kSectionIndexEscape = 0xFFFF;  // SHN_XINDEX

// Reads `length` bytes at `offset`; false when the range is not wholly inside the source.
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t length, std::uint8_t* out)>;

// The order of the two tests matters: once offset <= size holds, size - offset cannot wrap,
// whereas offset + length could overflow on a crafted 64-bit value. With size 100, offset 90 and
// length 20, 20 <= 10 fails; offset 100 with length 0 passes.
bool InRange(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

// Walks from the highest byte down, so the result does not depend on the host's byte order: bytes
// 34 12 with width 2 give 0x12, then 0x1234. A width above 8 would shift the top bytes out.
std::uint64_t LittleEndian(const std::uint8_t* bytes, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}

// The layout of the two classes, by field offset and width.
struct ElfLayout {
  // The first row describes the file header, the second an entry of the section table; wordWidth
  // is the width of an entry's offset and size fields. The initialisers below are positional, so a
  // reordered field must be reordered there too.
  std::size_t headerSize, shoff, shoffWidth, shentsize, shnum, shstrndx;
  std::size_t sectionHeaderSize, shName, shType, shOffset, shSize, shLink, wordWidth;
};
constexpr ElfLayout kLayout32{52, 32, 4, 46, 48, 50, 40, 0, 4, 16, 20, 24, 4};
constexpr ElfLayout kLayout64{64, 40, 8, 58, 60, 62, 64, 0, 4, 24, 32, 40, 8};

struct SectionHeader {
  std::uint32_t name = 0;
  std::uint32_t type = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint32_t link = 0;
};

// `raw` must hold at least layout.sectionHeaderSize bytes; nothing is checked here.
SectionHeader DecodeSectionHeader(const ElfLayout& layout, const std::uint8_t* raw) {
  SectionHeader header;
  header.name = static_cast<std::uint32_t>(LittleEndian(raw + layout.shName, 4));
  header.type = static_cast<std::uint32_t>(LittleEndian(raw + layout.shType, 4));
  header.offset = LittleEndian(raw + layout.shOffset, layout.wordWidth);
  header.size = LittleEndian(raw + layout.shSize, layout.wordWidth);
  header.link = static_cast<std::uint32_t>(LittleEndian(raw + layout.shLink, 4));
  return header;
}

std::optional<std::vector<std::uint8_t>> ReadRange(const ReadAt& read, std::uint64_t fileSize, std::uint64_t offset,
                                                   std::uint64_t length) {
  // Checking before allocating keeps a forged length from asking for more memory than the file has
  // bytes. A length of zero yields an empty vector, not nullopt.
  if (!InRange(offset, length, fileSize)) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  if (length > 0 && !read(offset, bytes.size(), bytes.data())) return std::nullopt;
  return bytes;
}

std::optional<std::vector<std::uint8_t>> FindSection(const ReadAt& read, std::uint64_t fileSize,
                                                     const std::string& wanted) {
  std::uint8_t ident[16];
  if (!InRange(0, sizeof ident, fileSize) || !read(0, sizeof ident, ident)) return std::nullopt;
  if (ident[0] != 0x7F || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F') return std::nullopt;
  if (ident[5] != kElfLittleEndian) return std::nullopt;
  const ElfLayout* layout = ident[4] == kElfClass32 ? &kLayout32 : ident[4] == kElfClass64 ? &kLayout64 : nullptr;
  if (layout == nullptr) return std::nullopt;

  const auto header = ReadRange(read, fileSize, 0, layout->headerSize);
  if (!header) return std::nullopt;
  const std::uint64_t tableOffset = LittleEndian(header->data() + layout->shoff, layout->shoffWidth);
  const std::uint64_t entrySize = LittleEndian(header->data() + layout->shentsize, 2);
  std::uint64_t count = LittleEndian(header->data() + layout->shnum, 2);
  std::uint64_t namesIndex = LittleEndian(header->data() + layout->shstrndx, 2);
  // An offset of zero means the file has no section table. Entries larger than the known layout
  // are accepted, because entrySize is the stride and only the leading fields are decoded; smaller
  // ones would make decoding run past an entry.
  if (tableOffset == 0 || entrySize < layout->sectionHeaderSize) return std::nullopt;

  // Section 0 holds the real count and name-table index when they do not fit the header.
  const auto first = ReadRange(read, fileSize, tableOffset, layout->sectionHeaderSize);
  if (!first) return std::nullopt;
  const SectionHeader zero = DecodeSectionHeader(*layout, first->data());
  if (count == 0) count = zero.size;
  if (namesIndex == kSectionIndexEscape) namesIndex = zero.link;
  if (count == 0 || namesIndex >= count) return std::nullopt;
  // Dividing avoids overflow in count * entrySize below, and entrySize is known to be nonzero by
  // now. A file of 1000 bytes with 64-byte entries allows at most 15 sections, so a count of 16
  // stops here.
  if (count > fileSize / entrySize) return std::nullopt;  // the table cannot be larger than the file

  const auto table = ReadRange(read, fileSize, tableOffset, count * entrySize);
  if (!table) return std::nullopt;
  // Requires index < count; together with the entry size check this keeps each decode inside the
  // table.
  auto sectionAt = [&](std::uint64_t index) {
    return DecodeSectionHeader(*layout, table->data() + static_cast<std::size_t>(index * entrySize));
  };

  const SectionHeader namesHeader = sectionAt(namesIndex);
  if (namesHeader.type == kSectionNoBits) return std::nullopt;
  const auto names = ReadRange(read, fileSize, namesHeader.offset, namesHeader.size);
  if (!names) return std::nullopt;

  for (std::uint64_t index = 0; index < count; ++index) {
    const SectionHeader section = sectionAt(index);
    // A name offset outside the string table disqualifies only this section, and the search goes
    // on.
    if (section.name >= names->size()) continue;
    const char* name = reinterpret_cast<const char*>(names->data()) + section.name;
    const std::size_t room = names->size() - section.name;
    // strnlen returns `room` when it meets no terminator, which the next line uses to tell an
    // unterminated name from a complete one.
    const std::size_t length = strnlen(name, room);
    if (length == room) continue;  // not terminated inside the table
    // Comparing lengths first keeps memcmp inside both strings and stops a mere prefix from
    // matching.
    if (wanted.size() != length || std::memcmp(name, wanted.data(), length) != 0) continue;
    // The first section with the name decides: if it has no bytes in the file, a later one of the
    // same name is not tried.
    if (section.type == kSectionNoBits) return std::nullopt;
    return ReadRange(read, fileSize, section.offset, section.size);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> FindElfSection(const std::uint8_t* bytes, std::size_t size,
                                                        const std::string& name) {
  if (bytes == nullptr) return std::nullopt;
  const ReadAt read = [bytes, size](std::uint64_t offset, std::size_t length, std::uint8_t* out) {
    if (!InRange(offset, length, size)) return false;
    std::memcpy(out, bytes + offset, length);
    return true;
  };
  // A section may be as large as the image itself, so running out of memory is treated like an
  // unreadable image and does not reach the caller as an exception.
  try {
    return FindSection(read, size, name);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<std::vector<std::uint8_t>> ReadElfSectionFromFile(const std::string& realPath, const std::string& name) {
  const UniqueFd fd = OpenRegularFile(realPath);
  if (!fd.Valid()) return std::nullopt;
  struct stat info;
  if (::fstat(fd.Get(), &info) != 0 || info.st_size <= 0) return std::nullopt;
  const auto fileSize = static_cast<std::uint64_t>(info.st_size);
  // The callback borrows `fd` by reference and must not outlive this function. The range is
  // checked against the size taken from fstat.
  const ReadAt read = [&fd, fileSize](std::uint64_t offset, std::size_t length, std::uint8_t* out) {
    if (!InRange(offset, length, fileSize)) return false;
    std::size_t done = 0;
    while (done < length) {
      // pread takes an explicit offset, so jumping between header, tables and section needs no
      // seek. It may return fewer bytes than asked, hence the loop.
      const ssize_t got = ::pread(fd.Get(), out + done, length - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // an error, or the file shrank under us
      done += static_cast<std::size_t>(got);
    }
    return true;
  };
  try {
    return FindSection(read, fileSize, name);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace vornel::platform::linux_backend
