// The transfer rule on the library's real results: the size-query forms write nothing, a
// buffer gets min(size, length) bytes of the text and zeros up to its size and nothing past
// it, the return value is always the full length; DLL_VN_GetHardware writes exactly the three
// lengths, unterminated, or nothing at all when a pointer is null.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "../common/check.h"
#include "../common/machine_facts.h"
#include "cases.h"

namespace wine_host {
namespace {

using wine_check::Expect;
using wine_check::ExpectEqual;

// The cast matters where char is signed: the constant then compares equal to the stored chars. A
// nonzero guard also makes cleared bytes distinguishable from untouched ones.
constexpr char kGuard = static_cast<char>(0xCC);
constexpr std::size_t kGuardBytes = 32;

// A buffer of `size` bytes followed by guard bytes; every byte starts as the guard.
class GuardedBuffer {
 public:
  // Even for size 0 the vector holds the guard bytes, so Data() is a usable, non-null pointer when
  // the text under test is empty.
  explicit GuardedBuffer(std::size_t size) : m_size(size), m_bytes(size + kGuardBytes, kGuard) {}
  char* Data() { return m_bytes.data(); }
  // Copies the half-open range from `from` up to but not including `to`; both must lie within the
  // buffer and its guard.
  std::string Bytes(std::size_t from, std::size_t to) const {
    return std::string(m_bytes.begin() + static_cast<std::ptrdiff_t>(from),
                       m_bytes.begin() + static_cast<std::ptrdiff_t>(to));
  }
  // From 0 this says that the whole buffer is untouched; from Size() it says that nothing ran past
  // the end. It sees overruns only within the guard bytes.
  bool AllGuardFrom(std::size_t from) const {
    return std::all_of(m_bytes.begin() + static_cast<std::ptrdiff_t>(from), m_bytes.end(),
                       [](char c) { return c == kGuard; });
  }
  std::size_t Size() const { return m_size; }

 private:
  std::size_t m_size;
  std::vector<char> m_bytes;
};

// A text export whose answer is the same at every call, or, for the GUID, of the same form.
struct TextUnderTest {
  // Held by reference, so the Export must outlive this object.
  const Export& e;
  std::uint32_t flags;
  bool changesEveryCall;
  std::string reference;
  std::int32_t length;

  // A text that changes at each call can't be compared with the reference, so its copied part is
  // checked for GUID form only. Other texts must equal the reference's first bytes; an empty copy
  // matches either way.
  bool PrefixMatches(const std::string& copied) const {
    if (changesEveryCall) return wine_check::IsGuidText(copied, true);
    return copied == reference.substr(0, copied.size());
  }
};

void CheckWritesNothing(const TextUnderTest& t, std::int32_t size, const std::string& form) {
  // The buffer is real although the size passed is zero or negative, so a callee that ignores the
  // size leaves a visible mark in it.
  GuardedBuffer buffer(16);
  ExpectEqual(CallText(t.e, buffer.Data(), size, t.flags), t.length,
              t.e.name + " with " + form + " reports the length");
  Expect(buffer.AllGuardFrom(0), t.e.name + " with " + form + " leaves the buffer untouched");
}

// Needs a positive size, since it also becomes the buffer's allocation. With length 5, size 3
// expects three text bytes and no zeros; size 22 expects five text bytes, 17 zeros and then the
// intact guard.
void CheckCopy(const TextUnderTest& t, std::int32_t size) {
  const std::string form = "size " + std::to_string(size) + " (length " + std::to_string(t.length) + ")";
  GuardedBuffer buffer(static_cast<std::size_t>(size));
  ExpectEqual(CallText(t.e, buffer.Data(), size, t.flags), t.length,
              t.e.name + " with " + form + " reports the full length");
  const std::size_t copied = static_cast<std::size_t>(std::min(size, t.length));
  const std::string text = buffer.Bytes(0, copied);
  Expect(t.PrefixMatches(text), t.e.name + " with " + form + " copies the text's first bytes: got \"" +
                                    wine_check::Shown(text) + "\", text \"" + wine_check::Shown(t.reference) + "\"");
  // When the size doesn't exceed the length both sides are empty and the check passes: a cut or
  // exactly fitting text gets no terminator.
  Expect(buffer.Bytes(copied, buffer.Size()) == std::string(buffer.Size() - copied, '\0'),
         t.e.name + " with " + form + " clears every byte after the text up to the size");
  Expect(buffer.AllGuardFrom(buffer.Size()), t.e.name + " with " + form + " writes nothing past the size");
}

void CheckTextExport(const Export& e) {
  const bool changes = e.name == "DLL_VN_GetGUID";
  const std::uint32_t flags = ADAPTER_ALL_BUT_ROOT;
  // The braces evaluate left to right, so the text is read first and its length is queried by a
  // separate call. For the GUID these belong to two different values, and only their lengths can
  // be expected to agree.
  TextUnderTest t{e, flags, changes, ReadText(e, flags), CallText(e, nullptr, 0, flags)};
  ExpectEqual(static_cast<std::int64_t>(t.reference.size()), t.length, e.name + " reports its text's length");
  if (changes) Expect(wine_check::IsGuidText(t.reference), e.name + " gives a braced GUID: " + t.reference);

  ExpectEqual(CallText(e, nullptr, 64, flags), t.length, e.name + " with a null buffer and size 64 reports the length");
  CheckWritesNothing(t, 0, "size 0");
  CheckWritesNothing(t, -1, "size -1");
  // This value has no positive counterpart in 32 bits and turns into a huge count if taken as
  // unsigned, so it catches size handling that -1 may not.
  CheckWritesNothing(t, INT32_MIN, "the most negative size");

  // The sizes sit around the edges: exact fit, room for one zero, and a longer tail to clear. For
  // a 38-character GUID the full list is 38, 39, 55, 1, 19 and 37.
  std::vector<std::int32_t> sizes = {t.length, t.length + 1, t.length + 17};
  if (t.length >= 1) sizes.push_back(1);
  if (t.length > 2) sizes.push_back(t.length / 2);
  if (t.length >= 1) sizes.push_back(t.length - 1);
  for (const std::int32_t size : sizes) {
    // An empty text puts 0 in the list and a one-character text does so through length - 1; size 0
    // has its own check above, with the opposite expectation of an untouched buffer.
    if (size > 0) CheckCopy(t, size);
  }
}

bool SameLengths(const HardwareTextLengths& a, const HardwareTextLengths& b) {
  return a.summaryLength == b.summaryLength && a.hddLength == b.hddLength && a.macLength == b.macLength;
}

void CheckHardwareExport(const VornelDll& dll) {
  const Export& hardware = dll.Get("DLL_VN_GetHardware");
  const std::string summary = ReadText(dll.Get("DLL_VN_GetVornel"));
  const std::string hdd = ReadText(dll.Get("DLL_VN_GetHDDInfo"));
  const std::string mac = ReadText(dll.Get("DLL_VN_GetMACInfo"), ADAPTER_ALL_BUT_ROOT);
  // With all three pointers null this is the size query; its lengths are the reference for the
  // calls below.
  const HardwareTextLengths lengths = CallHardware(hardware, nullptr, nullptr, nullptr);
  ExpectEqual(lengths.summaryLength, static_cast<std::int64_t>(summary.size()),
              "the summary length is DLL_VN_GetVornel's");
  ExpectEqual(lengths.hddLength, static_cast<std::int64_t>(hdd.size()), "the disk text length is DLL_VN_GetHDDInfo's");
  ExpectEqual(lengths.macLength, static_cast<std::int64_t>(mac.size()), "the MAC text length is DLL_VN_GetMACInfo's");

  const std::size_t sizes[3] = {summary.size(), hdd.size(), mac.size()};
  // Each pointer is null in turn while the other two are valid, which exposes an export that
  // writes one text before it has looked at all the pointers.
  for (int missing = 0; missing < 3; ++missing) {
    // Fresh buffers each round, so a write in one round can't show up as a failure in the next.
    GuardedBuffer buffers[3] = {GuardedBuffer(sizes[0]), GuardedBuffer(sizes[1]), GuardedBuffer(sizes[2])};
    char* pointers[3] = {buffers[0].Data(), buffers[1].Data(), buffers[2].Data()};
    pointers[missing] = nullptr;
    const HardwareTextLengths got = CallHardware(hardware, pointers[0], pointers[1], pointers[2]);
    const std::string form = "pointer " + std::to_string(missing + 1) + " null";
    Expect(SameLengths(got, lengths), "DLL_VN_GetHardware with " + form + " reports the same lengths");
    Expect(buffers[0].AllGuardFrom(0) && buffers[1].AllGuardFrom(0) && buffers[2].AllGuardFrom(0),
           "DLL_VN_GetHardware with " + form + " writes into none of the buffers");
  }

  // Each buffer is exactly as long as its text, so a terminator would land on the first guard byte
  // and fail the check below.
  GuardedBuffer buffers[3] = {GuardedBuffer(sizes[0]), GuardedBuffer(sizes[1]), GuardedBuffer(sizes[2])};
  const HardwareTextLengths got = CallHardware(hardware, buffers[0].Data(), buffers[1].Data(), buffers[2].Data());
  Expect(SameLengths(got, lengths), "DLL_VN_GetHardware with three buffers reports the same lengths");
  const std::string* texts[3] = {&summary, &hdd, &mac};
  const char* names[3] = {"summary", "disk text", "MAC text"};
  for (int i = 0; i < 3; ++i) {
    ExpectEqual(buffers[i].Bytes(0, sizes[i]), *texts[i], std::string("DLL_VN_GetHardware writes the ") + names[i]);
    Expect(buffers[i].AllGuardFrom(sizes[i]),
           std::string("DLL_VN_GetHardware writes nothing after the ") + names[i] + ", not even a terminator");
  }
}

}  // namespace

void CheckTransferRule(const VornelDll& dll) {
  for (const Export& e : dll.Exports()) {
    // The Hardware shape takes three pointers and no size, so the single-buffer checks don't fit
    // it; it gets its own check after the loop.
    if (e.shape != Shape::Hardware) CheckTextExport(e);
  }
  CheckHardwareExport(dll);
}

}  // namespace wine_host
