// The firmware-facts file: format, live DMI reads, the trusted read, the atomic write, and
// the memory file that stands in for /dev/mem.
#include "platform/linux/firmware_facts_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <vector>

#include "platform/linux/ascii_case.h"
#include "platform/linux/failure_detail.h"
#include "probes/firmware_search.h"

namespace vornel::platform::linux_backend {
namespace {

// Compared as a whole line when parsing, so a file whose first meaningful line ends in another
// number is refused outright.
constexpr char kHeader[] = "vornel-firmware-facts 1";
// The closing slash matters: attribute names are appended to this string directly.
constexpr char kDmiDirectory[] = "/sys/class/dmi/id/";
// Must stay equal to the last component of kFirmwareFactsPath: the reader opens this name inside
// the directory, while the writer renames onto the full path.
constexpr char kFileName[] = "firmware-facts";
constexpr char kAreaKey[] = "firmware_area";
constexpr char kAreaSerialKey[] = "firmware_serial";
constexpr std::uint32_t kFirstMegabyte = 0x100000;

const char* AreaWord(FirmwareAreaOutcome area) {
  switch (area) {
    case FirmwareAreaOutcome::NoSignature: return "no-signature";
    case FirmwareAreaOutcome::Signature: return "signature";
    // Leaves the switch so that this outcome and a value outside the enumeration share the return
    // below.
    case FirmwareAreaOutcome::Unreadable: break;
  }
  return "unreadable";
}

// Goes through AreaWord in reverse, so the words are spelled in one place. A new outcome must also
// be added to this list, or files holding its word would no longer parse.
std::optional<FirmwareAreaOutcome> AreaOfWord(const std::string& word) {
  for (const auto area : {FirmwareAreaOutcome::Unreadable, FirmwareAreaOutcome::NoSignature, FirmwareAreaOutcome::Signature}) {
    if (word == AreaWord(area)) return area;
  }
  return std::nullopt;
}

// Printable ASCII but "\" as it stands; "\" as "\\", every other byte as "\xHH".
std::string Escaped(const std::string& value) {
  std::string out;
  // The unsigned type keeps bytes from 0x80 up positive; as a negative char, 0xE9 would be widened
  // by %X to FFFFFFE9 and cut off by the buffer.
  for (const unsigned char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      // Exactly a backslash, the x, two digits and the terminating null: a line feed becomes \x0A.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses Escaped and also takes lower-case hex digits. Raw control and non-ASCII bytes make it
// fail, so a file with Windows line ends is refused at the carriage return.
std::optional<std::string> Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7F) return std::nullopt;
    if (c != '\\') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      out.push_back('\\');
      // Steps over the second backslash, so that it is not read as the start of another escape.
      ++i;
    } else if (i + 3 < text.size() && text[i + 1] == 'x' && HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0) {
      // For \x41 this gives 4 * 16 + 1 = 65, the letter A. The index then moves by 3 here and by 1
      // in the loop, past the four characters of the escape.
      out.push_back(static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3])));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Every DMI value of the file, in its order: the world-readable ones, then the root-only.
std::vector<const char*> DmiNames() {
  std::vector<const char*> names(std::begin(kWorldReadableDmiNames), std::end(kWorldReadableDmiNames));
  names.insert(names.end(), std::begin(kRootOnlyDmiNames), std::end(kRootOnlyDmiNames));
  return names;
}

bool IsDmiName(const std::string& key) {
  for (const char* name : DmiNames()) {
    if (key == name) return true;
  }
  return false;
}

// All of `fd` up to `limit` bytes; nullopt on an error or when there is more.
std::optional<std::string> ReadAll(int fd, std::size_t limit) {
  std::string content;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return content;
    content.append(chunk, static_cast<std::size_t>(got));
    // Checked after appending, so the content can exceed the limit by less than one chunk before
    // it is given up. Exactly `limit` bytes still pass.
    if (content.size() > limit) return std::nullopt;
  }
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as a failure, since repeating it could loop forever.
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// The firmware area from /dev/mem, as root reads it.
std::optional<std::vector<std::uint8_t>> ReadFirmwareAreaFromDevice() {
  const UniqueFd fd = OpenReadOnly(RootedPath("/dev/mem"));
  if (!fd.Valid()) return std::nullopt;
  std::vector<std::uint8_t> area(kFirmwareAreaLength);
  std::size_t done = 0;
  while (done < area.size()) {
    const ssize_t got = ::pread(fd.Get(), area.data() + done, area.size() - done,
                                static_cast<off_t>(kFirmwareAreaAddress + done));
    if (got < 0 && errno == EINTR) continue;
    // An end of file before the full length is a failure too: a partly filled area would be
    // searched as if its zero tail were firmware.
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  return area;
}

// Words for a file that is there but turned down; a file that could not be found or opened gets
// "no firmware facts file" instead. The path is given as on a real machine, without the test root.
std::string Refused(const std::string& why) { return "firmware facts file " + std::string(kFirmwareFactsPath) + " not used: " + why; }

}  // namespace

std::string FormatFirmwareFacts(const FirmwareFacts& facts) {
  std::string text =
      "# The root-only firmware facts of this machine, for users who may not read them.\n"
      "# Written by `vornel facts --write`; the format is in docs/firmware-facts.md.\n";
  text += std::string(kHeader) + "\n";
  // Values are escaped, keys are not: the keys are fixed names, and a line feed inside a value
  // would otherwise start a new line of the file.
  const auto line = [&](const std::string& key, const std::string& value) { text += key + "=" + Escaped(value) + "\n"; };
  for (const char* name : DmiNames()) {
    const auto found = facts.dmi.find(name);
    // A value that could not be read is left out, which keeps it distinct from one that was read
    // as empty.
    if (found != facts.dmi.end()) line(name, found->second);
  }
  // Written even when the area is unreadable, because the parser refuses a text without this key.
  // The serial follows only for a found signature, the one case in which the parser accepts it.
  line(kAreaKey, AreaWord(facts.area));
  if (facts.area == FirmwareAreaOutcome::Signature) line(kAreaSerialKey, facts.areaSerial);
  return text;
}

std::optional<FirmwareFacts> ParseFirmwareFacts(const std::string& text) {
  FirmwareFacts facts;
  bool header = false;
  std::optional<FirmwareAreaOutcome> area;
  std::optional<std::string> areaSerial;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // When the last line has no line feed, end is the text size and start lands one past it, which
    // ends the loop.
    start = end + 1;
    // Skipped before the header test, so comments and blank lines may come ahead of the header.
    if (line.empty() || line[0] == '#') continue;
    if (!header) {
      if (line != kHeader) return std::nullopt;
      header = true;
      continue;
    }
    // Splits at the first equals sign. Escaped leaves that character alone, so "a=b=c" is the key
    // "a" with the value "b=c".
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return std::nullopt;
    const std::string key = line.substr(0, equals);
    const auto value = Unescaped(line.substr(equals + 1));
    if (!value) return std::nullopt;
    if (key == kAreaKey) {
      if (area) return std::nullopt;
      area = AreaOfWord(*value);
      if (!area) return std::nullopt;
    } else if (key == kAreaSerialKey) {
      if (areaSerial) return std::nullopt;
      areaSerial = *value;
    } else if (IsDmiName(key)) {
      // emplace does not replace an existing entry, and its false result is how a repeated key is
      // noticed.
      if (!facts.dmi.emplace(key, *value).second) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  // The serial must be present exactly when the area word is "signature": a serial beside
  // "no-signature" is refused just as "signature" without a serial is.
  if (!header || !area || areaSerial.has_value() != (*area == FirmwareAreaOutcome::Signature)) return std::nullopt;
  facts.area = *area;
  if (areaSerial) {
    // Only a serial the library's own search finds in the area it stands for.
    const std::vector<std::uint8_t> standIn = FirmwareAreaHolding(*areaSerial);
    if (SearchFirmwareArea(standIn.data(), standIn.size()) != *areaSerial) return std::nullopt;
    facts.areaSerial = *areaSerial;
  }
  return facts;
}

// Both the collected facts and the live values they are later compared with come through here, so
// trimming cannot make them differ.
std::optional<std::string> ReadDmiAttribute(const std::string& name) {
  const auto line = ReadTreeAttribute(kDmiDirectory + name);
  if (!line) return std::nullopt;
  return TrimAsciiSpaceEnd(*line);
}

LiveDmiRead ReadLiveDmi(const std::string& name) {
  LiveDmiRead read;
  // Drops a detail left by earlier work, so that the one taken after the read belongs to this
  // read.
  TakeFailureDetail();
  read.value = ReadDmiAttribute(name);
  if (read.value) return read;
  read.failure = TakeFailureDetail();
  if (read.failure.empty()) read.failure = kDmiDirectory + name + ": cannot be read";
  read.unreadable = TreeFileIsUnreadableByUser(kDmiDirectory + name);
  // The permission check may leave a detail of its own; it is dropped because read.failure already
  // holds the reason.
  TakeFailureDetail();
  return read;
}

// Each check returns at the first failure with `refusal` set, and `facts` is set only at the end.
// The order matters: ownership and mode are judged before any content is read, and the comparison
// with the live firmware needs parsed facts.
FactsFileReading ReadFirmwareFactsFile() {
  FactsFileReading reading;
  const std::string directoryPath = RootedPath(kFirmwareFactsDirectory);
  const UniqueFd directory(::open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!directory.Valid()) {
    reading.refusal = "no firmware facts file: " + FileFailureText(directoryPath, errno);
    return reading;
  }
  int fd;
  do {
    // Opened relative to the directory descriptor, so the file comes from the same directory whose
    // owner and mode are examined below, even if the path is renamed meanwhile. O_NONBLOCK keeps a
    // FIFO in the file's place from hanging the call before its type is known.
    fd = ::openat(directory.Get(), kFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  const UniqueFd file(fd);
  if (!file.Valid()) {
    // Saved at once, because building the message strings may change errno.
    const int error = errno;
    reading.refusal = error == ELOOP ? Refused("a symbolic link")
                                     : "no firmware facts file: " + FileFailureText(RootedPath(kFirmwareFactsPath), error);
    return reading;
  }
  struct stat directoryInfo, fileInfo;
  // Asks the open descriptors rather than the paths, so the answers describe the very objects
  // being read.
  if (::fstat(directory.Get(), &directoryInfo) != 0 || ::fstat(file.Get(), &fileInfo) != 0) {
    reading.refusal = Refused("cannot be examined");
    return reading;
  }
  // The mask keeps the permission, set-id and sticky bits and drops the file type, which is passed
  // separately as the first member.
  const FactsDirectoryStatus directoryStatus{S_ISDIR(directoryInfo.st_mode), directoryInfo.st_uid,
                                             static_cast<std::uint32_t>(directoryInfo.st_mode & 07777)};
  const FactsFileStatus fileStatus{S_ISREG(fileInfo.st_mode), fileInfo.st_uid,
                                   static_cast<std::uint32_t>(fileInfo.st_mode & 07777)};
  if (const auto refusal = FactsFileRefusal(fileStatus, directoryStatus)) {
    reading.refusal = Refused(*refusal);
    return reading;
  }
  const auto text = ReadAll(file.Get(), kFirmwareFactsLimit);
  if (!text) {
    reading.refusal = Refused("cannot be read, or larger than 64 KiB");
    return reading;
  }
  auto facts = ParseFirmwareFacts(*text);
  if (!facts) {
    reading.refusal = Refused("not in the firmware facts format");
    return reading;
  }
  std::map<std::string, std::optional<std::string>> live;
  // Limited to the world-readable names, which an ordinary user can compare. One that cannot be
  // read stays in the map as nullopt.
  for (const char* name : kWorldReadableDmiNames) live[name] = ReadDmiAttribute(name);
  if (const auto stale = StaleFactsValue(*facts, live)) {
    reading.refusal = "stale facts file: " + *stale + " differs";
    return reading;
  }
  reading.facts = std::move(facts);
  return reading;
}

// Meant to run as root; values that cannot be read are left out without an error. If /dev/mem
// cannot be read in full, the area and its serial keep their initial values.
FirmwareFacts CollectFirmwareFacts() {
  FirmwareFacts facts;
  for (const char* name : DmiNames()) {
    if (auto value = ReadDmiAttribute(name)) facts.dmi[name] = *value;
  }
  const auto area = ReadFirmwareAreaFromDevice();
  if (!area) return facts;
  const auto serial = SearchFirmwareArea(area->data(), area->size());
  facts.area = serial ? FirmwareAreaOutcome::Signature : FirmwareAreaOutcome::NoSignature;
  if (serial) facts.areaSerial = *serial;
  return facts;
}

bool WriteFirmwareFactsFile(const FirmwareFacts& facts, std::string& error) {
  const std::string directory = RootedPath(kFirmwareFactsDirectory);
  const std::string path = RootedPath(kFirmwareFactsPath);
  // Creates one level only, so the parent must exist. An existing directory is the normal case on
  // a rewrite.
  if (::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST) {
    error = "cannot create " + directory + ": " + ErrnoName(errno);
    return false;
  }
  std::string temporary = directory + "/.firmware-facts.XXXXXX";
  // mkostemp replaces the X characters in the string itself, so `temporary` afterwards holds the
  // real name used by the rename and the unlink.
  UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!file.Valid()) {
    error = "cannot create a file in " + directory + ": " + ErrnoName(errno);
    return false;
  }
  // The order counts: the content is synced before the rename, so a crash should not leave the
  // final name on a half-written file. fchmod is needed because mkostemp creates the file with
  // mode 0600, and it is not subject to the umask. Release hands the descriptor to close, whose
  // result is checked, and keeps the destructor from closing it again.
  const bool written = WriteAll(file.Get(), FormatFirmwareFacts(facts)) && ::fchmod(file.Get(), 0644) == 0 &&
                       ::fsync(file.Get()) == 0 && ::close(file.Release()) == 0;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    // Composed before the temporary file is removed, since that call may overwrite errno.
    error = "cannot write " + path + ": " + ErrnoName(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  // A failure from here on is ignored: the new file is already in place under its final name.
  const UniqueFd folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Valid()) ::fsync(folder.Get());  // the rename itself reaches the disk
  return true;
}

bool RemoveFirmwareFactsFile(std::string& error) {
  const std::string path = RootedPath(kFirmwareFactsPath);
  // ENOENT also covers a missing folder. A symbolic link at the path is itself removed, not its
  // target.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  error = "cannot remove " + path + ": " + ErrnoName(errno);
  return false;
}

namespace {

// Whether nothing is at the facts file's path, told by one lookup that follows no link.
bool FactsFileAbsent() {
  struct stat info;
  // Only ENOENT counts as absent. Another error, such as a folder that may not be searched, leads
  // to the full read, which words the reason.
  return ::fstatat(AT_FDCWD, RootedPath(kFirmwareFactsPath).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

}  // namespace

UniqueFd PhysicalMemoryFromFirmwareFacts() {
  // Taken first, while it still tells why /dev/mem could not be opened; reading the facts file may
  // record details of its own.
  const std::string failure = TakeFailureDetail();
  // Every BIOS serial read from the firmware of a user who may not open /dev/mem comes here.
  // With no reader of the details, a missing file is told by one lookup: the careful opening
  // of the directory and the file, and the words for why there is none, serve a file that
  // is there or a reader who asks why.
  if (!FailureDetailsHeard() && FactsFileAbsent()) return UniqueFd();
  const FirmwareAreaChoice choice = ChooseFirmwareArea(failure, ReadFirmwareFactsFile());
  NoteAnswer(choice.detail);
  if (!choice.standIn) return UniqueFd();
  UniqueFd memory(::memfd_create("vornel-firmware-area", MFD_CLOEXEC));
  // Extending the empty file fills it with zeros, so addresses below the first megabyte but
  // outside the firmware area read as zero.
  if (!memory.Valid() || ::ftruncate(memory.Get(), kFirstMegabyte) != 0) return UniqueFd();
  const std::vector<std::uint8_t> area = FirmwareAreaHolding(choice.serial);
  std::size_t done = 0;
  while (done < area.size()) {
    // Written at its physical address, so ZwMapViewOfSection can use the same offsets here as on
    // /dev/mem.
    const ssize_t wrote = ::pwrite(memory.Get(), area.data() + done, area.size() - done,
                                   static_cast<off_t>(kFirmwareAreaAddress + done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return UniqueFd();
    done += static_cast<std::size_t>(wrote);
  }
  return memory;
}

}  // namespace vornel::platform::linux_backend
