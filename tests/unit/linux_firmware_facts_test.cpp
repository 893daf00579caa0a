// The firmware-facts file: the decisions from values alone (trust, staleness, the source of a
// root-only fact and of the firmware area), the line format, and, as root, the file itself
// over a fixture tree: written atomically, used where the live source is missing, and
// refused for each condition of trust in turn.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "collector/hardware_collector.h"
#include "platform/linux/failure_detail.h"
#include "platform/linux/firmware_facts_file.h"
#include "platform/linux/wmi_objects.h"
#include "platform/platform.h"
#include "probes/firmware_search.h"

namespace vornel {
namespace {

using namespace platform::linux_backend;
using test::ScopedTreeRoot;
using test::TempDir;

// The maker's text, a dash and the serial, joined in the form SearchFirmwareArea returns. The
// fixture memory below holds the two parts at separate places.
const std::string kAmiSerial = "American Megatrends Inc-AMI-SN-77";

// The good set that the tests copy and then change in one point. chassis_serial is there but
// empty, which differs from a key that is absent.
FirmwareFacts SampleFacts() {
  FirmwareFacts facts;
  facts.dmi = {{"bios_date", "12/30/2019"},    {"bios_vendor", "Example BIOS Co."}, {"bios_version", "1.2.3"},
               {"sys_vendor", "Example"},      {"product_name", "Model 9"},         {"board_name", "Board 9"},
               {"product_serial", "PS-4711"},  {"board_serial", "BS-1"},            {"chassis_serial", ""},
               {"product_uuid", "4c4c4544-0000-1010-8000-b2c04f333132"}};
  facts.area = FirmwareAreaOutcome::Signature;
  facts.areaSerial = kAmiSerial;
  return facts;
}

// Each status gives whether it is the right kind, the owner's id and the mode. The file may not be
// writable by group or others, while the folder is refused only for others: 0775 passes, 0757 does
// not, and the sticky bit of 01777 is no excuse.
TEST(FirmwareFactsPolicy, TrustNeedsRootsFileInRootsFolder) {
  struct Case {
    FactsFileStatus file;
    FactsDirectoryStatus directory;
    const char* refusal;  // nullptr: trusted
  } const cases[] = {
      {{true, 0, 0644}, {true, 0, 0755}, nullptr},
      {{true, 0, 0600}, {true, 0, 0775}, nullptr},  // a folder writable by root's group only
      {{true, 0, 0664}, {true, 0, 0755}, "writable by group or others"},
      {{true, 0, 0646}, {true, 0, 0755}, "writable by group or others"},
      {{true, 1000, 0644}, {true, 0, 0755}, "not owned by root"},
      {{false, 0, 0644}, {true, 0, 0755}, "not a regular file"},
      {{true, 0, 0644}, {true, 1000, 0755}, "its folder is not owned by root"},
      {{true, 0, 0644}, {true, 0, 0757}, "its folder is writable by others"},
      {{true, 0, 0644}, {true, 0, 01777}, "its folder is writable by others"},
      {{true, 0, 0644}, {false, 0, 0755}, "its folder is not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.file.owner) + " " + std::to_string(c.file.mode) + " in " +
                 std::to_string(c.directory.owner) + " " + std::to_string(c.directory.mode));
    const auto refusal = FactsFileRefusal(c.file, c.directory);
    if (c.refusal == nullptr) {
      EXPECT_FALSE(refusal) << *refusal;
    } else {
      // value_or turns a refusal that did not come into the word "trusted", so a failure shows
      // readable text in place of an empty optional.
      EXPECT_EQ(refusal.value_or("trusted"), c.refusal);
    }
  }
}

TEST(FirmwareFactsPolicy, StaleWhenAWorldReadableValueDiffers) {
  const FirmwareFacts facts = SampleFacts();
  // An empty optional is a value the live machine does not give, and is kept apart from an empty
  // text.
  std::map<std::string, std::optional<std::string>> live;
  // at() throws on an absent key, so SampleFacts must hold each name in kWorldReadableDmiNames. A
  // name added there needs a value in the sample too.
  for (const char* name : kWorldReadableDmiNames) live[name] = facts.dmi.at(name);
  EXPECT_FALSE(StaleFactsValue(facts, live));

  auto updated = live;
  updated["bios_date"] = "01/15/2021";  // a BIOS update
  EXPECT_EQ(StaleFactsValue(facts, updated).value_or(""), "bios_date");
  auto gone = live;
  gone["board_name"] = std::nullopt;  // another machine, or a value the kernel no longer shows
  EXPECT_EQ(StaleFactsValue(facts, gone).value_or(""), "board_name");
  // A value that appears counts as a difference just as one that vanishes does, so the comparison
  // works in both directions.
  FirmwareFacts without = facts;
  without.dmi.erase("sys_vendor");  // taken where there was none, there is one now
  EXPECT_EQ(StaleFactsValue(without, live).value_or(""), "sys_vendor");
  // The root-only values are not compared: other users cannot read them.
  FirmwareFacts otherSerial = facts;
  otherSerial.dmi["product_serial"] = "OTHER";
  EXPECT_FALSE(StaleFactsValue(otherSerial, live));
}

// A live value wins and leaves no detail. Otherwise a usable file decides, even when it has no
// such value. If the file is refused, the kind of live failure decides: root only gives an empty
// text, a missing attribute gives no value.
TEST(FirmwareFactsPolicy, WhereARootOnlyValueComesFrom) {
  const std::string root = "/sys/class/dmi/id/product_serial: EACCES, root only";
  const FactsFileReading usable{SampleFacts(), ""};
  FirmwareFacts noSerial = SampleFacts();
  // A usable file without the key means that root found no serial either, so the answer is no
  // value and not the empty text of the refused case.
  noSerial.dmi.erase("product_serial");
  const FactsFileReading usableWithout{noSerial, ""};
  const FactsFileReading refused{std::nullopt, "stale facts file: bios_date differs"};
  struct Case {
    const char* what;
    // Holds the value, whether the failure was root only, and the failure's text, which opens the
    // detail when the read failed.
    LiveDmiRead live;
    FactsFileReading file;
    std::optional<std::string> value;
    std::string detail;
  } const cases[] = {
      {"read live", {std::string("LIVE-1"), false, ""}, usable, std::string("LIVE-1"), ""},
      {"root only, file used", {std::nullopt, true, root}, usable, std::string("PS-4711"),
       root + "; taken from the firmware facts file"},
      {"missing, file used", {std::nullopt, false, "…: ENOENT"}, usable, std::string("PS-4711"),
       "…: ENOENT; taken from the firmware facts file"},
      {"root found none either", {std::nullopt, true, root}, usableWithout, std::nullopt,
       root + "; taken from the firmware facts file"},
      {"root only, file refused", {std::nullopt, true, root}, refused, std::string(),
       root + "; stale facts file: bios_date differs"},
      {"missing, file refused", {std::nullopt, false, "…: ENOENT"}, refused, std::nullopt,
       "…: ENOENT; stale facts file: bios_date differs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RootOnlyChoice choice = ChooseRootOnlyDmi("product_serial", c.live, c.file);
    EXPECT_EQ(choice.value, c.value);
    EXPECT_EQ(choice.detail, c.detail);
  }
}

// standIn and serial answer two questions: whether the file can replace the area at all, and
// whether that area has a signature.
TEST(FirmwareFactsPolicy, WhatStandsInForTheFirmwareArea) {
  const std::string failure = "/dev/mem: EACCES, root only";
  FirmwareFacts facts = SampleFacts();
  FirmwareAreaChoice choice = ChooseFirmwareArea(failure, {facts, ""});
  EXPECT_TRUE(choice.standIn);
  EXPECT_EQ(choice.serial.value_or(""), kAmiSerial);
  EXPECT_EQ(choice.detail, failure + "; taken from the firmware facts file");

  // facts.areaSerial still holds the sample's serial here, yet none may come back: the outcome
  // decides, not the text left beside it.
  facts.area = FirmwareAreaOutcome::NoSignature;
  choice = ChooseFirmwareArea(failure, {facts, ""});
  EXPECT_TRUE(choice.standIn);
  EXPECT_FALSE(choice.serial);

  // Unlike NoSignature, this says nothing about the area's content, so nothing can stand in and
  // the live failure remains.
  facts.area = FirmwareAreaOutcome::Unreadable;  // root could not read it either
  choice = ChooseFirmwareArea(failure, {facts, ""});
  EXPECT_FALSE(choice.standIn);

  choice = ChooseFirmwareArea(failure, {std::nullopt, "no firmware facts file: /var/lib/vornel: ENOENT"});
  EXPECT_FALSE(choice.standIn);
  EXPECT_EQ(choice.detail, failure + "; no firmware facts file: /var/lib/vornel: ENOENT");
}

TEST(FirmwareFactsFormat, RoundTripKeepsEveryByte) {
  FirmwareFacts facts = SampleFacts();
  // The length 10 takes in the nine characters written and the literal's closing zero, so a zero
  // byte has to survive the trip as well.
  facts.dmi["product_serial"] = std::string("a\\b\x01 \xFF=x ", 10);  // escapes, a "=", a trailing space
  facts.areaSerial = std::string("Award Modular BIOS-\x7F\x80\\");
  const std::string text = FormatFirmwareFacts(facts);
  // The written text may hold only newlines and the bytes 0x20 to 0x7E; the others must come out
  // escaped. The cast to int prints the offending byte as a number.
  for (const unsigned char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
  const auto back = ParseFirmwareFacts(text);
  ASSERT_TRUE(back) << text;
  EXPECT_EQ(back->dmi, facts.dmi);
  EXPECT_EQ(back->area, facts.area);
  EXPECT_EQ(back->areaSerial, facts.areaSerial);

  // The two outcomes that carry no serial. It is cleared because the format refuses a
  // firmware_serial line beside an area without a signature.
  for (const auto area : {FirmwareAreaOutcome::NoSignature, FirmwareAreaOutcome::Unreadable}) {
    FirmwareFacts plain = SampleFacts();
    plain.area = area;
    plain.areaSerial.clear();
    const auto parsed = ParseFirmwareFacts(FormatFirmwareFacts(plain));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->area, area);
  }
}

TEST(FirmwareFactsFormat, AnythingElseIsNotAFactsFile) {
  // The smallest valid file is these two lines, which the first case proves. A refusal in a later
  // case that adds to them therefore comes from the added text.
  const std::string header = "vornel-firmware-facts 1\n";
  const std::string area = "firmware_area=no-signature\n";
  // The two long cases fix the limit from both sides: 0xB87 (2951) filler characters pass and
  // 0xB88 do not. Counted from 0xFF478, where the memory test puts its serial, 0xB87 bytes end at
  // 0xFFFFF and leave the last byte below 1 MiB free.
  struct Case {
    const char* what;
    std::string text;
    bool valid;
  } const cases[] = {
      {"header and area", header + area, true},
      {"comments and blank lines", "# x\n\n" + header + "\n# y\n" + area + "bios_date=1\n", true},
      {"no header", area, false},
      {"another version", "vornel-firmware-facts 2\n" + area, false},
      {"no firmware_area", header + "bios_date=1\n", false},
      {"unknown area", header + "firmware_area=maybe\n", false},
      {"a line without =", header + area + "bios_date\n", false},
      {"an unknown key", header + area + "bios_owner=x\n", false},
      {"a key twice", header + area + "bios_date=1\nbios_date=1\n", false},
      {"area twice", header + area + area, false},
      {"a short escape", header + area + "bios_date=\\x4\n", false},
      {"an unknown escape", header + area + "bios_date=\\n\n", false},
      {"a raw control byte", header + area + "bios_date=a\tb\n", false},
      {"a carriage return", header + area + "bios_date=1\r\n", false},
      {"a raw high byte", header + area + "bios_date=\xE9\n", false},
      {"a serial without a signature", header + area + "firmware_serial=Award Modular BIOS-1\n", false},
      {"a signature without a serial", header + "firmware_area=signature\n", false},
      {"a serial of no known maker", header + "firmware_area=signature\nfirmware_serial=Phoenix-1\n", false},
      {"a serial with a zero byte", header + "firmware_area=signature\nfirmware_serial=Award Modular BIOS-a\\x00b\n",
       false},
      {"a serial longer than the area holds",
       header + "firmware_area=signature\nfirmware_serial=American Megatrends Inc-" + std::string(0xB88, 'S') + "\n",
       false},
      {"the longest serial that fits",
       header + "firmware_area=signature\nfirmware_serial=American Megatrends Inc-" + std::string(0xB87, 'S') + "\n",
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFirmwareFacts(c.text).has_value(), c.valid) << c.what;
}

TEST(FirmwareFactsFormat, TheStandInAreaHoldsWhatTheSearchFinds) {
  // A usual serial, a maker with an empty serial, the longest serial of the second maker (0xFFFF -
  // 0xEC71 = 5006 characters) and no signature at all. FirmwareAreaHolding must build an area from
  // which the search gets back exactly what went in.
  for (const std::optional<std::string>& found :
       {std::optional<std::string>(kAmiSerial), std::optional<std::string>("Award Modular BIOS-"),
        std::optional<std::string>("Award Modular BIOS-" + std::string(0xFFFF - 0xEC71, 'A')),
        std::optional<std::string>()}) {
    const std::vector<std::uint8_t> area = FirmwareAreaHolding(found);
    ASSERT_EQ(area.size(), kFirmwareAreaLength);
    EXPECT_EQ(SearchFirmwareArea(area.data(), area.size()), found);
  }
}

// ---- the file itself, over a fixture tree (as root: the file and its folder must be root's) ----

class FirmwareFactsFile : public ::testing::Test {
 public:
  void SetUp() override {
    // The files made here belong to whoever runs the test, so without root the owner check would
    // refuse even the good file. A skip in SetUp also keeps the test body from running.
    if (::geteuid() != 0) GTEST_SKIP() << "the facts file must be root's: run as root";
    // The live values are those of SampleFacts, so a facts file written from the sample is not
    // stale until a test changes one of them.
    for (const char* name : kWorldReadableDmiNames) m_root.Write(std::string("sys/class/dmi/id/") + name, Live(name));
    m_root.Write("var/lib/other", "");  // /var/lib is there, the facts folder not yet
  }

  // The live values as the facts were taken, and a good facts file in a fresh folder.
  void Reset() {
    // SetUp is called again to rewrite the live values, since a case may have changed one to make
    // the file stale.
    SetUp();
    // Removing the whole folder also undoes a changed owner or mode and a link or FIFO left by the
    // case before.
    std::filesystem::remove_all(Path("var/lib/vornel"));
    WriteFacts(SampleFacts());
  }

  static std::string Live(const char* name) { return SampleFacts().dmi.at(name) + "\n"; }
  std::string Path(const std::string& relative) const { return m_root.Path() + "/" + relative; }
  std::string FactsPath() const { return Path("var/lib/vornel/firmware-facts"); }
  // Sets the tree root for the write alone, so callers need no scope of their own. A failed ASSERT
  // only leaves this function; a caller that must stop has to check for it.
  void WriteFacts(const FirmwareFacts& facts) const {
    ScopedTreeRoot scope(m_root.Path());
    std::string error;
    ASSERT_TRUE(WriteFirmwareFactsFile(facts, error)) << error;
  }

  // The BIOS serial the WMI provider answers, and the firmware area's serial as the core
  // reads it through the physical-memory section.
  static std::optional<std::string> ProviderSerial() {
    // The serial is taken from the first property of the first object. No object, or a value that
    // is not text, comes back as no serial.
    const auto objects = BiosObjects();
    if (objects.empty() || objects[0][0].value.kind != platform::WmiValue::Kind::Text) return std::nullopt;
    return objects[0][0].value.text;
  }
  // Two answers in one: read tells whether the area could be had, live or from the facts file, and
  // the result tells whether a signature was found. No result with read true is an area without a
  // signature.
  static std::optional<std::string> AreaSerial(bool& read) {
    CHardwareCollector collector;
    std::vector<std::uint8_t> area(kFirmwareAreaLength + 1, 0);
    read = collector.ReadPhysicalMemory(kFirmwareAreaAddress, kFirmwareAreaLength, area.data()) == 1;
    return read ? SearchFirmwareArea(area.data(), kFirmwareAreaLength) : std::nullopt;
  }

  TempDir m_root;
};

TEST_F(FirmwareFactsFile, WrittenAtomicallyFromTheLiveSourcesAndUsedWhenTheyAreGone) {
  // The trailing spaces and the newline must be gone from the collected value, which is compared
  // with plain "PS-4711" below.
  m_root.Write("sys/class/dmi/id/product_serial", "PS-4711  \n");
  std::string memory(0x100000, '\0');
  // 23 is the exact length of the maker's text, so the replacement does not shift the bytes behind
  // it.
  memory.replace(0xF1234, 23, "American Megatrends Inc");
  memory.replace(0xFF478, 11, std::string("AMI-SN-77\0", 10));
  m_root.Write("dev/mem", memory);
  {
    ScopedTreeRoot scope(m_root.Path());
    const FirmwareFacts facts = CollectFirmwareFacts();
    EXPECT_EQ(facts.dmi.at("product_serial"), "PS-4711");
    // The tree has no board_serial, so the key must be left out and not stored as empty; the
    // policy tells the two apart.
    EXPECT_EQ(facts.dmi.count("board_serial"), 0u);
    EXPECT_EQ(facts.area, FirmwareAreaOutcome::Signature);
    EXPECT_EQ(facts.areaSerial, kAmiSerial);
    std::string error;
    ASSERT_TRUE(WriteFirmwareFactsFile(facts, error)) << error;
  }
  struct stat info;
  ASSERT_EQ(::stat(FactsPath().c_str(), &info), 0);
  // The mask drops the file type and keeps the permission, set-id and sticky bits, so a stray
  // special bit would show too.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  std::vector<std::string> names;
  // A temporary file left behind by the write would appear here as a second name.
  for (const auto& entry : std::filesystem::directory_iterator(Path("var/lib/vornel"))) {
    names.push_back(entry.path().filename());
  }
  EXPECT_EQ(names, std::vector<std::string>{"firmware-facts"}) << "no temporary file is left";

  ScopedTreeRoot scope(m_root.Path());
  bool read = false;
  // Live and stored values are equal, so these two lines set the answers that must stay the same
  // once the live sources are gone.
  EXPECT_EQ(ProviderSerial().value_or("null"), "PS-4711");  // live
  EXPECT_EQ(AreaSerial(read).value_or("none"), kAmiSerial);

  // The live sources gone (as for a user who may not read them): the file answers alike.
  ::unlink(Path("sys/class/dmi/id/product_serial").c_str());
  ::unlink(Path("dev/mem").c_str());
  EXPECT_EQ(ProviderSerial().value_or("null"), "PS-4711");
  EXPECT_EQ(AreaSerial(read).value_or("none"), kAmiSerial);
  EXPECT_TRUE(read);

  // Removed: the live failures stand as they did before the file.
  std::string error;
  ASSERT_TRUE(RemoveFirmwareFactsFile(error)) << error;
  // The second removal meets no file and must still succeed.
  ASSERT_TRUE(RemoveFirmwareFactsFile(error)) << "a missing file is no error: " << error;
  EXPECT_FALSE(ProviderSerial());
  AreaSerial(read);
  EXPECT_FALSE(read);
}

TEST_F(FirmwareFactsFile, AnAreaWithoutSignatureStandsInAsOne) {
  FirmwareFacts facts = SampleFacts();
  facts.area = FirmwareAreaOutcome::NoSignature;
  // The sample's serial is still set in facts. A file holding it next to no-signature would be
  // refused as malformed, so the read below also shows that the serial was not written.
  WriteFacts(facts);
  ScopedTreeRoot scope(m_root.Path());
  bool read = false;
  EXPECT_FALSE(AreaSerial(read));
  EXPECT_TRUE(read) << "read, without a signature: the thirty zeros count as the BIOS serial";
}

TEST_F(FirmwareFactsFile, EachConditionOfTrustRefusedInTurn) {
  struct Case {
    const char* what;
    // Takes the fixture so that a case can reach its paths and its tree. An ASSERT inside leaves
    // only the lambda, which is why the loop checks for fatal failures after the call.
    std::function<void(FirmwareFactsFile&)> spoil;
    const char* refusal;
  };
  // Root passes ordinary permission checks, so the files with odd modes or owners could still be
  // opened; the refusals must come from looking at owner, mode and kind. The size case uses 65537
  // bytes, one more than 64 KiB.
  const Case cases[] = {
      {"file writable by its group", [](FirmwareFactsFile& t) { ::chmod(t.FactsPath().c_str(), 0664); },
       "writable by group or others"},
      {"file writable by others", [](FirmwareFactsFile& t) { ::chmod(t.FactsPath().c_str(), 0646); },
       "writable by group or others"},
      {"file owned by another user", [](FirmwareFactsFile& t) { ASSERT_EQ(::chown(t.FactsPath().c_str(), 1000, 0), 0); },
       "not owned by root"},
      {"folder writable by others", [](FirmwareFactsFile& t) { ::chmod(t.Path("var/lib/vornel").c_str(), 01777); },
       "its folder is writable by others"},
      {"folder owned by another user",
       [](FirmwareFactsFile& t) { ASSERT_EQ(::chown(t.Path("var/lib/vornel").c_str(), 1000, 0), 0); },
       "its folder is not owned by root"},
      {"a link to a good file",
       [](FirmwareFactsFile& t) {
         ::rename(t.FactsPath().c_str(), t.Path("var/lib/vornel/real").c_str());
         // The link's target is the good file in the same folder, with the right owner, mode and
         // content, so being a link is the only ground for refusal.
         ASSERT_EQ(::symlink("real", t.FactsPath().c_str()), 0);
       },
       "a symbolic link"},
      {"a FIFO in its place",
       [](FirmwareFactsFile& t) {
         ::unlink(t.FactsPath().c_str());
         // A plain open of a FIFO for reading waits for a writer. None comes here, so a reader
         // that opened it that way would hang the test.
         ASSERT_EQ(::mkfifo(t.FactsPath().c_str(), 0644), 0);
       },
       "not a regular file"},
      {"larger than the bound", [](FirmwareFactsFile& t) { ASSERT_EQ(::truncate(t.FactsPath().c_str(), 65537), 0); },
       "larger than 64 KiB"},
      {"not in the format", [](FirmwareFactsFile& t) { t.m_root.Write("var/lib/vornel/firmware-facts", "serial=1\n"); },
       "not in the firmware facts format"},
      {"stale: a BIOS update", [](FirmwareFactsFile& t) { t.m_root.Write("sys/class/dmi/id/bios_date", "01/15/2021\n"); },
       "stale facts file: bios_date differs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Reset());
    {
      ScopedTreeRoot scope(m_root.Path());
      // Shows that the file is accepted before it is spoiled; otherwise a fault in the setup could
      // pass for the expected refusal.
      ASSERT_TRUE(ReadFirmwareFactsFile().facts) << "the good file is used";
    }
    ASSERT_NO_FATAL_FAILURE(c.spoil(*this));
    ScopedTreeRoot scope(m_root.Path());
    const FactsFileReading reading = ReadFirmwareFactsFile();
    EXPECT_FALSE(reading.facts);
    // Looks for the reason inside the text, as the refusal may carry more than the reason, such as
    // a path.
    EXPECT_NE(reading.refusal.find(c.refusal), std::string::npos) << reading.refusal;
    EXPECT_FALSE(ProviderSerial()) << "the refused file's serial is not taken";
    // Starts as true so that the false below must have been set by the call.
    bool read = true;
    AreaSerial(read);
    EXPECT_FALSE(read);
  }
}

// A missing facts file gives no stand-in for the firmware area, whether a reader of the
// failure details listens or not (without one, a single lookup tells it is missing); once one
// listens, it hears why. Last in the file: the listening lasts for the process.
TEST_F(FirmwareFactsFile, AMissingFileAnswersAlikeWithAndWithoutAReader) {
  // SetUp makes no facts folder, and remove_all does not mind a path that is absent, so this
  // merely makes the starting point certain.
  std::filesystem::remove_all(Path("var/lib/vornel"));
  ScopedTreeRoot scope(m_root.Path());
  LinuxFailureDetails details;
  bool read = true;
  AreaSerial(read);
  EXPECT_FALSE(read);
  details.Listen();
  // Drops what has been noted so far, so the next Take can report only the lookup that follows.
  details.Take(false);
  AreaSerial(read);
  EXPECT_FALSE(read);
  // The detail names the folder, the part of the path that is absent, and leaves out the fixture
  // root.
  EXPECT_NE(details.Take(true).find("no firmware facts file: /var/lib/vornel: ENOENT"), std::string::npos);
  // An empty file lacks the header line, so the reason changes from absent to malformed. This also
  // shows that the earlier absence is not remembered: the file is looked for again on the next
  // read.
  m_root.Write("var/lib/vornel/firmware-facts", "");
  AreaSerial(read);
  EXPECT_FALSE(read);
  EXPECT_NE(details.Take(true).find("not in the firmware facts format"), std::string::npos);
}

}  // namespace
}  // namespace vornel
