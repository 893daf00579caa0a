// vornel-sim: runs the library's exported functions against a simulated machine.
//
//   vornel-sim MACHINE.json [--hex] [--trace] [--fail-at K] [--balance] CALL...
//   vornel-sim MACHINE.json --explain
//   vornel-sim MACHINE.json --capture [--mask] [--mask-key FILE]
//   vornel-sim MACHINE.json --json[=N]
//   vornel-sim --help | --version
//
// --explain, --capture and --json read every fact as `vornel explain`, `vornel capture` and
// `vornel --json` do, over the simulated machine.
// Every buffer is filled with 0xCC and followed by 16 guard bytes of 0xCC; one JSON line a
// call shows what came back: the returned length and the text (the bytes up to the length, or
// the whole buffer when the text did not fit), and with --hex the whole buffer in hex as well.
// --fail-at K makes the K-th platform operation of the run fail; --balance prints what the run
// acquired and did not give back. Exit status 0 when every call ran, 2 for a bad command line,
// an unreadable machine file or an unknown call, 3 when a call wrote past its buffer, 4 when
// the balance is not zero.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "calls.h"
#include "inspect/fact_sources.h"
#include "inspect/facts.h"
#include "inspect/inspect.h"
#include "inspect/json_report.h"
#include "inspect/mask_key.h"
#include "platform/sim/sim.h"
#include "platform/sim/trace.h"

namespace vornel::simtool {
namespace {

// Reads the whole command line first, then loads and installs the simulated machine, and only then
// runs exports or a report against it. A run takes one of three ways: the JSON facts, an
// explanation or capture, or the listed calls in order. Each call writes into buffers with guard
// bytes behind them, its result is printed as one JSON line, and a changed guard ends the run. The
// balance is counted after the last call, when everything the calls acquired should be visible.
// Options that exclude each other are refused only after the machine has been installed.
constexpr char kUsage[] =
    "Usage: vornel-sim MACHINE.json [--hex] [--trace] [--fail-at K] [--balance] CALL...\n"
    "       vornel-sim MACHINE.json --explain\n"
    "       vornel-sim MACHINE.json --capture [--mask] [--mask-key FILE]\n"
    "       vornel-sim MACHINE.json --json[=N]\n"
    "\n"
    "Runs the library's exports against the simulated machine MACHINE.json\n"
    "(docs/simulated-machine.md) and prints one JSON line a call.\n"
    "\n"
    "CALL is an export's name with or without DLL_VN_ (GetHDDInfo, DLL_VN_C_GetVornel, ...),\n"
    "then :FLAGS for GetMACInfo, @SIZE, @null, @0 or @-1 for the buffer (4096 bytes by default),\n"
    "@null1..@null3 for one of GetHardware's buffers.\n"
    "\n"
    "Options:\n"
    "  --hex          also the whole buffer, as lower-case hex\n"
    "  --trace        every platform operation as a JSON line\n"
    "  --fail-at K    the K-th platform operation of the run fails (from 1)\n"
    "  --balance      what the run acquired and did not give back; exit 4 unless nothing\n"
    "  --explain      why each fact came from where it did (as vornel explain)\n"
    "  --capture      the machine as the library saw it (as vornel capture); --mask, --mask-key FILE\n"
    "  --json[=N]     every fact as vornel --json prints it (N: 1 or 2, the JSON format)\n"
    "  -h, --help     this text\n"
    "  --version      the version\n"
    "\n"
    "Exit status: 0 done, 2 a bad command line, machine file or call, 3 a call wrote past its\n"
    "buffer, 4 the balance is not zero.\n";

// Returns the exit status itself, so a caller can report and leave in one return statement. The
// message goes to stderr and keeps stdout free for JSON lines.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "vornel-sim: %s\nTry 'vornel-sim --help' for more information.\n", message.c_str());
  return 2;
}

constexpr std::uint8_t kFill = 0xCC;
constexpr std::size_t kGuardSize = 16;

// Writes by length, so a zero byte inside the line does not cut it short. It also serves as the
// trace sink, which puts trace lines and results in one stream.
void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

// A caller's buffer: `size` bytes (none for a size of 0 or less) and the guard after them.
class GuardedBuffer {
 public:
  // m_size must stay declared before m_bytes, because members are initialised in declaration order
  // and the vector's length uses it. A size of 10 allocates 26 bytes; a size of -1 allocates the
  // 16 guard bytes alone.
  explicit GuardedBuffer(std::int32_t size)
      : m_size(size > 0 ? static_cast<std::size_t>(size) : 0), m_bytes(m_size + kGuardSize, kFill) {}
  // Points to real memory even for a size of 0, since the guard bytes are there, so @0 and @-1
  // differ from @null.
  char* Data() { return reinterpret_cast<char*>(m_bytes.data()); }
  std::size_t Size() const { return m_size; }
  const std::uint8_t* Bytes() const { return m_bytes.data(); }
  bool GuardIntact() const {
    // Starts right behind the caller's bytes; with a size of 0 the guard begins at the first byte,
    // so a single byte written there is noticed, unless it equals the fill.
    for (std::size_t i = m_size; i < m_bytes.size(); ++i) {
      if (m_bytes[i] != kFill) return false;
    }
    return true;
  }

 private:
  std::size_t m_size;
  std::vector<std::uint8_t> m_bytes;
};

// Clamps the returned length to the buffer before quoting. With 8 bytes, a length of 5 shows 5
// bytes, 20 shows all 8, and a negative one shows none. The comparison is made in signed 64 bits,
// so a negative length is not turned into a huge unsigned one.
std::string TextOf(const GuardedBuffer& buffer, std::int64_t length) {
  std::size_t count = buffer.Size();
  if (length < static_cast<std::int64_t>(count)) count = length > 0 ? static_cast<std::size_t>(length) : 0;
  return sim::QuoteBytes(buffer.Bytes(), count);
}

// Runs one text or MAC-list export; false when it wrote past the buffer.
bool RunText(const Call& call, bool withHex) {
  // For @null the local buffer has no usable bytes, but the export still receives call.size
  // unchanged along with the null pointer.
  GuardedBuffer buffer(call.nullBuffer ? 0 : call.size);
  char* pointer = call.nullBuffer ? nullptr : buffer.Data();
  // An entry without a mac pointer is taken to have a text pointer. Hardware entries have neither,
  // so Main must send them to RunHardware.
  const std::int32_t ret = call.entry->mac != nullptr ? call.entry->mac(pointer, call.size, call.flags)
                                                      : call.entry->text(pointer, call.size);
  // Flushed before the result is printed, so that a call's trace stands ahead of its result line.
  sim::FlushTrace();
  std::string line = "{\"call\":" + sim::QuoteBytes(std::string(call.entry->name)) + ",\"ret\":" + std::to_string(ret);
  // A null buffer has no contents to show, so its line carries only the name and the returned
  // value.
  if (!call.nullBuffer) {
    if (withHex) line += ",\"hex\":\"" + sim::LowerHex(buffer.Bytes(), buffer.Size()) + "\"";
    line += ",\"text\":" + TextOf(buffer, ret);
  }
  PrintLine(line + "}");
  // Checked after printing, so the line of a call that overran its buffer is still shown.
  return buffer.GuardIntact();
}

// Runs the export that fills three buffers and returns their lengths together. All three buffers
// are built even when some are passed as null, which keeps the indexes of pointers, lengths and
// output aligned: summary, hard disk, MAC.
bool RunHardware(const Call& call, bool withHex) {
  GuardedBuffer buffers[3] = {GuardedBuffer(kHardwareBufferSize), GuardedBuffer(kHardwareBufferSize), GuardedBuffer(kHardwareBufferSize)};
  char* pointers[3];
  for (int i = 0; i < 3; ++i) pointers[i] = call.nullHardware[i] ? nullptr : buffers[i].Data();
  const HardwareTextLengths lengths = call.entry->hardware(pointers[0], pointers[1], pointers[2]);
  sim::FlushTrace();
  const std::int32_t values[3] = {lengths.summaryLength, lengths.hddLength, lengths.macLength};
  std::string hex, text;
  bool intact = true;
  for (int i = 0; i < 3; ++i) {
    const char* comma = i == 0 ? "" : ",";
    if (call.nullHardware[i]) {
      // One side has to be a std::string, as two plain character pointers cannot be added. A
      // buffer passed as null appears as JSON null and keeps its place in the array.
      hex += comma + std::string("null");
      text += comma + std::string("null");
    } else {
      hex += comma + ("\"" + sim::LowerHex(buffers[i].Bytes(), buffers[i].Size()) + "\"");
      text += comma + TextOf(buffers[i], values[i]);
    }
    // Once one guard is broken the result stays false, but the loop goes on so that the printed
    // line covers all three buffers.
    intact = intact && buffers[i].GuardIntact();
  }
  PrintLine("{\"call\":" + sim::QuoteBytes(std::string(call.entry->name)) + ",\"lengths\":[" + std::to_string(values[0]) +
            "," + std::to_string(values[1]) + "," + std::to_string(values[2]) + "]" +
            (withHex ? ",\"hex\":[" + hex + "]" : std::string()) + ",\"text\":[" + text + "]}");
  return intact;
}

std::string BalanceLine(const sim::Balance& b) {
  return "{\"balance\":{\"handles\":" + std::to_string(b.handles) + ",\"keys\":" + std::to_string(b.keys) +
         ",\"libraries\":" + std::to_string(b.libraries) + ",\"com\":" + std::to_string(b.com) +
         ",\"objects\":" + std::to_string(b.objects) + ",\"sockets\":" + std::to_string(b.sockets) +
         ",\"sections\":" + std::to_string(b.sections) + ",\"views\":" + std::to_string(b.views) +
         ",\"descriptors\":" + std::to_string(b.descriptors) + "}}";
}

// A whole positive number for --fail-at.
bool ParseOperationNumber(const char* text, std::uint64_t& value) {
  // strtoull would skip leading spaces and accept a minus sign, turning "-1" into a huge number,
  // so the first character must be a digit. The pointer is null when --fail-at is the last
  // argument.
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long number = std::strtoull(text, &end, 10);
  // Zero is refused because Main uses it for a run where --fail-at was not given.
  if (errno != 0 || *end != '\0' || number == 0) return false;
  value = number;
  return true;
}

// The facts as `vornel --json` prints them, read through the exports linked in here.
std::string FactsJson(int format) {
  std::vector<inspect::FactReading> facts;
  std::string error;
  // An empty string is the sign of failure, and Main turns it into exit status 1; the error text
  // is not passed on.
  if (!inspect::ReadFacts(inspect::LinkedExport, facts, error)) return std::string();
  // Format 1 is given an empty source map, and the sources are then not recorded at all.
  const auto sources = format == 1 ? std::map<std::string, inspect::FactSource>() : inspect::RecordFactSources();
  return inspect::FactsJson(facts, sources, format);
}

int Main(int argc, char** argv) {
  if (argc >= 2) {
    const std::string first = argv[1];
    if (first == "--help" || first == "-h") {
      std::fputs(kUsage, stdout);
      // The flush result decides the status, so help text that could not be written does not count
      // as success.
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (first == "--version") {
      std::fputs("vornel-sim " VORNEL_PROGRAM_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  // Help and version were handled above because they also begin with a dash. Any other option in
  // first place is refused instead of being opened as a file.
  if (argc < 2 || argv[1][0] == '-') return UsageError(argc < 2 ? "the machine file is missing" : "the machine file comes first");
  bool trace = false;
  bool withHex = false;
  // Zero means that --json was not given; otherwise this holds the format number, and the last
  // --json on the line wins.
  int json = 0;
  bool explain = false;
  bool capture = false;
  inspect::CaptureOptions captureOptions;
  std::string keyFile;
  bool balance = false;
  std::uint64_t failAt = 0;
  std::vector<Call> calls;
  // Arguments are handled from left to right, so a mistake before a later --help is reported and
  // the help is not shown.
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argument == "--trace") {
      trace = true;
      continue;
    }
    if (argument == "--hex") {
      withHex = true;
      continue;
    }
    if (argument == "--json" || argument == "--json=2" || argument == "--json=1") {
      json = argument == "--json=1" ? 1 : inspect::kJsonFormatLatest;
      continue;
    }
    if (argument == "--explain" || argument == "--capture" || argument == "--mask") {
      // Each flag keeps its earlier value, since one argument matches only one of the three names
      // and must not clear the others.
      explain = explain || argument == "--explain";
      capture = capture || argument == "--capture";
      captureOptions.mask = captureOptions.mask || argument == "--mask";
      continue;
    }
    if (argument == "--mask-key") {
      if (i + 1 >= argc) return UsageError("option '--mask-key' requires a file name");
      keyFile = argv[++i];
      // Naming a key file turns masking on by itself, so --mask need not be given as well.
      captureOptions.mask = true;
      continue;
    }
    if (argument == "--balance") {
      balance = true;
      continue;
    }
    if (argument == "--fail-at") {
      if (!ParseOperationNumber(i + 1 < argc ? argv[i + 1] : nullptr, failAt)) {
        return UsageError("--fail-at takes the number of an operation, from 1");
      }
      // Steps over the number just read, which would otherwise be parsed as a CALL in the next
      // round.
      ++i;
      continue;
    }
    // A lone "-" passes this test and is then refused by ParseCall as an unknown call.
    if (argument.size() > 1 && argument[0] == '-') return UsageError("unrecognized option '" + argument + "'");
    std::string error;
    const auto call = ParseCall(argument, error);
    if (!call) return UsageError(error);
    // The copy stays valid for the whole run, because its entry points into the static export
    // table.
    calls.push_back(*call);
  }
  sim::MachineResult loaded = sim::LoadMachineFile(argv[1]);
  if (!loaded.machine) {
    std::fprintf(stderr, "vornel-sim: %s\n", loaded.error.c_str());
    return 2;
  }
  // The machine is moved out of the load result, so loaded.machine must not be read after this.
  // Without --trace an empty sink is installed.
  sim::Install(std::move(*loaded.machine), trace ? sim::TraceSink(PrintLine) : sim::TraceSink());
  sim::FailOperation(failAt);
  if (json != 0) {
    // The report does its own reading of the facts, so listed calls or a second mode are refused
    // instead of being silently ignored.
    if (!calls.empty() || explain || capture) return UsageError("--json reads every fact and takes no CALL");
    const std::string text = FactsJson(json);
    sim::FlushTrace();
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Both a failed write and an empty report give status 1.
    return std::fflush(stdout) == 0 && !text.empty() ? 0 : 1;
  }
  // --mask alone does not bring the run here; it only changes what a capture does.
  if (explain || capture) {
    if (!calls.empty() || (explain && capture)) {
      return UsageError("--explain and --capture read every fact and take no CALL");
    }
    if (captureOptions.mask) {
      std::random_device random;
      // The key is first filled with random bytes, one from the low 8 bits of each draw, so
      // masking has a full-length key when no key file is named.
      for (std::size_t i = 0; i < inspect::kMaskKeySize; ++i) captureOptions.key.push_back(static_cast<std::uint8_t>(random()));
      std::string error;
      if (!keyFile.empty() && inspect::ReadKeyFile(keyFile, captureOptions.key, error) != inspect::KeyFile::Read) {
        // When the reader left no message, one is built from the file name. That temporary string
        // lives until fprintf has returned, so its c_str() is still valid there.
        std::fprintf(stderr, "vornel-sim: %s\n", error.empty() ? (keyFile + ": cannot be read").c_str() : error.c_str());
        return 2;
      }
    }
    captureOptions.comment = "captured by vornel-sim --capture";
    const std::string text = explain ? inspect::Explain() : inspect::Capture(captureOptions);
    sim::FlushTrace();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return 0;
  }
  // The calls share one installed machine and one process, so state left by a call can affect the
  // next. The first broken guard stops the run: later calls and the balance are skipped.
  for (const Call& call : calls) {
    const bool intact = call.entry->hardware != nullptr ? RunHardware(call, withHex) : RunText(call, withHex);
    if (!intact) {
      // stdout is flushed first so that the result line comes before the message when both streams
      // go to the same place.
      std::fflush(stdout);
      std::fprintf(stderr, "vornel-sim: %s wrote past its buffer (a guard byte changed)\n", call.entry->name);
      return 3;
    }
  }
  if (balance) {
    const sim::Balance held = sim::CountBalance();
    PrintLine(BalanceLine(held));
    // The balance line is printed in either case; only a count that is not zero changes the exit
    // status to 4.
    if (!held.Zero()) {
      std::fflush(stdout);
      std::fprintf(stderr, "vornel-sim: the run did not give back everything it acquired\n");
      return 4;
    }
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace
}  // namespace vornel::simtool

int main(int argc, char** argv) { return vornel::simtool::Main(argc, argv); }
