// The ELF section reader behind FindResourceA on Linux, over programs that carry the
// configuration section (added with objcopy as a host adds it) and over cut and damaged
// copies of them; and FindResourceA itself through the process's /proc/self/exe.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>

#include "backend_test_support.h"
#include "config/host_config.h"
#include "platform/linux/elf_section.h"
#include "platform/platform.h"

namespace vornel {
namespace {

using platform::linux_backend::FindElfSection;
using platform::linux_backend::ReadElfSectionFromFile;
using test::ReadWholeFile;
using test::ScopedTreeRoot;
using test::TempDir;
using Bytes = std::vector<unsigned char>;

constexpr char kSection[] = ".vornel_ini";
// Two hosts that carry the section, one per ELF class, and one without it. The 32-bit host is used
// only where VORNEL_HAVE_ELF32 is set.
const std::string kHost64 = test::kTestFiles + "/host64_ini";
const std::string kHost32 = test::kTestFiles + "/host32_ini";
const std::string kPlainHost = test::kTestFiles + "/linux_elf_host";

// Searches an image held in memory, so a case can cut or change a copy without touching the file
// on disk.
std::optional<Bytes> FindIn(const Bytes& image) { return FindElfSection(image.data(), image.size(), kSection); }

// Copies the value out with memcpy because an offset into a byte buffer need not be aligned for T.
// There is no bounds check: sizeof(T) bytes must follow the offset.
template <typename T>
T Get(const Bytes& image, std::size_t offset) {
  T value;
  std::memcpy(&value, image.data() + offset, sizeof value);
  return value;
}
// The width written is sizeof(T), so callers name T outright. With a plain 0, T would be deduced
// as int and four bytes would be written, running over the field after a two-byte one such as
// e_shnum.
template <typename T>
void Put(Bytes& image, std::size_t offset, T value) {
  std::memcpy(image.data() + offset, &value, sizeof value);
}

// Where the 64-bit test program keeps what the damage cases change.
struct Layout64 {
  std::size_t sectionTable = 0;
  std::size_t count = 0;
  std::size_t names = 0;    // index of the name table
  // Zero also means not found: ELF reserves index 0 for the null section, so no real section has
  // it.
  std::size_t section = 0;  // index of .vornel_ini
  // File offset of a section header. It counts in sizeof(Elf64_Shdr), 64 bytes, and not in the
  // file's own e_shentsize: with the table at 0x1000, index 3 lies at 0x10C0.
  std::size_t Header(std::size_t index) const { return sectionTable + index * sizeof(Elf64_Shdr); }
};

// Believes the header fields as they stand and follows no escaped count or name index, so it must
// be given the undamaged 64-bit program, before a case changes a copy.
Layout64 Locate(const Bytes& image) {
  Layout64 layout;
  const auto header = Get<Elf64_Ehdr>(image, 0);
  layout.sectionTable = header.e_shoff;
  layout.count = header.e_shnum;
  layout.names = header.e_shstrndx;
  const auto names = Get<Elf64_Shdr>(image, layout.Header(layout.names));
  for (std::size_t i = 0; i < layout.count; ++i) {
    const auto section = Get<Elf64_Shdr>(image, layout.Header(i));
    // sh_name counts from the start of the name table, not of the file, so the table's sh_offset
    // is added first. strcmp then needs the terminating zero that an intact table has.
    if (std::strcmp(reinterpret_cast<const char*>(image.data() + names.sh_offset + section.sh_name), kSection) == 0) {
      layout.section = i;
    }
  }
  return layout;
}

TEST(LinuxElfSection, FindsTheSectionObjcopyAdded) {
  const Bytes ini = ReadWholeFile(VORNEL_INI_FIXTURE);
  // An empty fixture would let the comparisons below pass on a section with no content.
  ASSERT_FALSE(ini.empty());
  EXPECT_EQ(ReadElfSectionFromFile(kHost64, kSection), ini);
  EXPECT_EQ(FindIn(ReadWholeFile(kHost64)), ini);
  if (VORNEL_HAVE_ELF32) {
    EXPECT_EQ(ReadElfSectionFromFile(kHost32, kSection), ini);
    EXPECT_EQ(FindIn(ReadWholeFile(kHost32)), ini);
  }
}

TEST(LinuxElfSection, NoSectionNoFileNoElf) {
  EXPECT_FALSE(ReadElfSectionFromFile(kPlainHost, kSection).has_value());
  // One character less and one more than the real name: a match on a prefix, in either direction,
  // would wrongly find the section.
  EXPECT_FALSE(ReadElfSectionFromFile(kHost64, ".vornel_in").has_value());
  EXPECT_FALSE(ReadElfSectionFromFile(kHost64, ".vornel_ini2").has_value());
  EXPECT_FALSE(ReadElfSectionFromFile(VORNEL_INI_FIXTURE, kSection).has_value());  // a text file
  EXPECT_FALSE(ReadElfSectionFromFile(test::kTestFiles, kSection).has_value());    // a directory
  // Reading /dev/zero never reaches an end, so the reader has to turn it down by its kind and not
  // by its content.
  EXPECT_FALSE(ReadElfSectionFromFile("/dev/zero", kSection).has_value());         // not a regular file
  EXPECT_FALSE(ReadElfSectionFromFile(test::kTestFiles + "/missing", kSection).has_value());
  EXPECT_FALSE(FindElfSection(nullptr, 0, kSection).has_value());
}

// Tries each length from 0 to one byte short of the whole. A cut copy may still yield the section
// when what was lost is not needed for it, so being found is no failure; a shortened or different
// content is.
TEST(LinuxElfSection, EveryCutCopyIsRejectedOrExact) {
  for (const std::string& path : {kHost64, kHost32}) {
    if (path == kHost32 && !VORNEL_HAVE_ELF32) continue;
    const Bytes whole = ReadWholeFile(path);
    const auto expected = FindIn(whole);
    ASSERT_TRUE(expected.has_value());
    for (std::size_t length = 0; length < whole.size(); ++length) {
      // Each cut copy lives in a buffer of exactly its length, so a read past it is caught.
      const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      const auto found = FindIn(cut);
      if (found) {
        EXPECT_EQ(*found, *expected) << path << " cut to " << length;
      }
    }
  }
}

// What the damage cases reach into: the header of .vornel_ini and of the name table.
struct DamageTarget {
  Layout64 at;
  std::size_t section;  // offset of .vornel_ini's header
  std::size_t names;    // offset of the name table's header
  std::uint64_t size;   // of the whole file
  std::uint32_t name;   // .vornel_ini's offset in the name table
};

// Each case spoils one thing in a fresh copy of a good program, so a refusal can be put down to
// that change alone.
TEST(LinuxElfSection, DamagedHeadersAreRejected) {
  const Bytes good = ReadWholeFile(kHost64);
  // The zeros are filled in below, since the header offsets can be computed only once Locate has
  // given the indexes.
  DamageTarget t{Locate(good), 0, 0, good.size(), 0};
  ASSERT_NE(t.at.section, 0u);
  t.section = t.at.Header(t.at.section);
  t.names = t.at.Header(t.at.names);
  t.name = Get<Elf64_Shdr>(good, t.section).sh_name;
  // These are offsets within a header. For a section field the case adds the start of that header,
  // t.section, t.names or t.at.Header(0); the ELF header starts at 0, so its fields need no base.
  constexpr std::size_t kShoff = offsetof(Elf64_Ehdr, e_shoff);
  constexpr std::size_t kShentsize = offsetof(Elf64_Ehdr, e_shentsize);
  constexpr std::size_t kShnum = offsetof(Elf64_Ehdr, e_shnum);
  constexpr std::size_t kShstrndx = offsetof(Elf64_Ehdr, e_shstrndx);
  constexpr std::size_t kName = offsetof(Elf64_Shdr, sh_name);
  constexpr std::size_t kType = offsetof(Elf64_Shdr, sh_type);
  constexpr std::size_t kOffset = offsetof(Elf64_Shdr, sh_offset);
  constexpr std::size_t kSize = offsetof(Elf64_Shdr, sh_size);
  constexpr std::size_t kLink = offsetof(Elf64_Shdr, sh_link);
  // Used to make sums overflow. kMax - 15 is 2^64 - 16, so a table placed there would have its
  // first 64-byte header end at 48 after wrapping.
  constexpr std::uint64_t kMax = ~std::uint64_t{0};

  // The lambdas capture nothing, which lets them convert to plain function pointers; the constexpr
  // offsets can still be used inside because only their values are read.
  const struct {
    const char* what;
    void (*damage)(Bytes&, const DamageTarget&);
  } cases[] = {
      {"magic", [](Bytes& b, const DamageTarget&) { b[1] = 'X'; }},
      {"class", [](Bytes& b, const DamageTarget&) { b[EI_CLASS] = 3; }},
      {"big-endian", [](Bytes& b, const DamageTarget&) { b[EI_DATA] = ELFDATA2MSB; }},
      {"no section table", [](Bytes& b, const DamageTarget&) { Put<std::uint64_t>(b, kShoff, 0); }},
      {"table past the end", [](Bytes& b, const DamageTarget& t) { Put<std::uint64_t>(b, kShoff, t.size - 8); }},
      {"table offset wraps", [](Bytes& b, const DamageTarget&) { Put<std::uint64_t>(b, kShoff, kMax - 15); }},
      {"entry size too small", [](Bytes& b, const DamageTarget&) { Put<std::uint16_t>(b, kShentsize, 8); }},
      {"count too large", [](Bytes& b, const DamageTarget&) { Put<std::uint16_t>(b, kShnum, 0xFFFE); }},
      {"name table index out of range",
       [](Bytes& b, const DamageTarget& t) {
         // Indexes run from 0 to count - 1, so the count itself is the first one out of range.
         Put<std::uint16_t>(b, kShstrndx, static_cast<std::uint16_t>(t.at.count));
       }},
      {"escaped count too large",
       [](Bytes& b, const DamageTarget& t) {
         // With e_shnum at 0 the real count is read from sh_size of section 0. Here that is 2^63 -
         // 1, and multiplied by 64 it no longer fits 64 bits.
         Put<std::uint16_t>(b, kShnum, 0);
         Put<std::uint64_t>(b, t.at.Header(0) + kSize, kMax >> 1);
       }},
      {"escaped name index out of range",
       [](Bytes& b, const DamageTarget& t) {
         // SHN_XINDEX sends the reader to sh_link of section 0 for the index. 0xFFFFFF is above
         // what the 16-bit e_shnum can count.
         Put<std::uint16_t>(b, kShstrndx, SHN_XINDEX);
         Put<std::uint32_t>(b, t.at.Header(0) + kLink, 0xFFFFFFu);
       }},
      {"section starts at the end",
       [](Bytes& b, const DamageTarget& t) { Put<std::uint64_t>(b, t.section + kOffset, t.size); }},
      {"section longer than the file",
       [](Bytes& b, const DamageTarget& t) { Put<std::uint64_t>(b, t.section + kSize, t.size + 1); }},
      {"section end wraps",
       [](Bytes& b, const DamageTarget& t) {
         // The offset is 2^64 - 8, and adding the size 16 wraps to 8, which a plain check of the
         // sum against the file size would let through.
         Put<std::uint64_t>(b, t.section + kOffset, kMax - 7);
         Put<std::uint64_t>(b, t.section + kSize, 16);
       }},
      {"section without bytes",
       [](Bytes& b, const DamageTarget& t) { Put<std::uint32_t>(b, t.section + kType, SHT_NOBITS); }},
      {"name table past the end",
       [](Bytes& b, const DamageTarget& t) { Put<std::uint64_t>(b, t.names + kOffset, t.size - 2); }},
      {"name table too long", [](Bytes& b, const DamageTarget& t) { Put<std::uint64_t>(b, t.names + kSize, kMax); }},
      {"name table without bytes",
       [](Bytes& b, const DamageTarget& t) { Put<std::uint32_t>(b, t.names + kType, SHT_NOBITS); }},
      {"name outside the name table",
       [](Bytes& b, const DamageTarget& t) {
         // The offset equals the table's size, so it points at the first byte behind the table.
         Put<std::uint32_t>(b, t.section + kName, static_cast<std::uint32_t>(Get<Elf64_Shdr>(b, t.names).sh_size));
       }},
      {"name not terminated in the table",
       [](Bytes& b, const DamageTarget& t) { Put<std::uint64_t>(b, t.names + kSize, t.name + 5); }},
  };
  TempDir files;
  for (const auto& c : cases) {
    Bytes damaged = good;
    c.damage(damaged, t);
    EXPECT_FALSE(FindIn(damaged).has_value()) << c.what;
    EXPECT_FALSE(ReadElfSectionFromFile(files.Write("damaged", damaged), kSection).has_value()) << c.what;
  }
}

// The counterpart of the two escaped damage cases: count and name index move into section 0 with
// their true values, and the section must still be found with the same bytes.
TEST(LinuxElfSection, EscapedCountAndNameIndexAreFollowed) {
  const Bytes good = ReadWholeFile(kHost64);
  const Layout64 at = Locate(good);
  const auto expected = FindIn(good);
  ASSERT_TRUE(expected.has_value());
  Bytes escaped = good;
  Put<std::uint16_t>(escaped, offsetof(Elf64_Ehdr, e_shnum), 0);
  Put<std::uint64_t>(escaped, at.Header(0) + offsetof(Elf64_Shdr, sh_size), at.count);
  Put<std::uint16_t>(escaped, offsetof(Elf64_Ehdr, e_shstrndx), SHN_XINDEX);
  Put<std::uint32_t>(escaped, at.Header(0) + offsetof(Elf64_Shdr, sh_link), static_cast<std::uint32_t>(at.names));
  EXPECT_EQ(FindIn(escaped), expected);
}

// Asks for survival, not refusal. The changed byte may leave the section intact or point it at
// other bytes inside the file, so only the size of a result is checked.
TEST(LinuxElfSection, AnyDamagedHeaderByteIsSurvived) {
  const Bytes good = ReadWholeFile(kHost64);
  const Layout64 at = Locate(good);
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < sizeof(Elf64_Ehdr); ++i) offsets.push_back(i);
  // Runs to the end of the file, so the section headers and whatever follows them are covered.
  for (std::size_t i = at.sectionTable; i < good.size(); ++i) offsets.push_back(i);
  for (const std::size_t offset : offsets) {
    for (const unsigned char value : {0x00, 0x7F, 0xFF}) {
      Bytes damaged = good;
      damaged[offset] = value;
      const auto found = FindIn(damaged);
      if (found) {
        EXPECT_LE(found->size(), damaged.size()) << offset;
      }
    }
  }
}

// The link under the temporary root stands for the running program, so the lookup reads the 64-bit
// host and not the test binary. Name and type must both match: the right name with type 10 finds
// nothing.
TEST(LinuxHostResources, ConfigurationSectionOfTheProcessExecutable) {
  TempDir tree;
  tree.Link("proc/self/exe", kHost64);
  ScopedTreeRoot root(tree.Path());
  auto& resources = platform::Current().resources;
  const Bytes ini = ReadWholeFile(VORNEL_INI_FIXTURE);
  EXPECT_EQ(resources.FindResourceA("VORNEL_INI", 23), ini);
  EXPECT_EQ(resources.FindResourceA("vornel_ini", 23), ini);  // resource names ignore case
  EXPECT_FALSE(resources.FindResourceA("VORNEL_INI", 10).has_value());
  EXPECT_FALSE(resources.FindResourceA("VORNEL_INI2", 23).has_value());
  EXPECT_FALSE(resources.FindResourceA("", 23).has_value());
  // The default is empty, so the "1" can only have come from the section's text.
  EXPECT_EQ(GetConfigValue(LoadHostConfig(), "system", "mac_tcp", ""), "1");
  // The folder is that of the link's target, not of the temporary tree, and ends in a slash.
  EXPECT_EQ(platform::Current().libraries.HostExecutableDirectory(), test::kTestFiles + "/");
}

TEST(LinuxHostResources, ExecutableWithoutTheSection) {
  TempDir tree;
  tree.Link("proc/self/exe", kPlainHost);
  ScopedTreeRoot root(tree.Path());
  EXPECT_FALSE(platform::Current().resources.FindResourceA("VORNEL_INI", 23).has_value());
  // No section means an empty configuration, not an error.
  EXPECT_TRUE(LoadHostConfig().values.empty());
}

}  // namespace
}  // namespace vornel
