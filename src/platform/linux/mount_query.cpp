// The root mount through statx and statmount(2). The request and answer records are laid out
// as statmount(2) documents them; the C library of the build may be older than the call.
#include "platform/linux/mount_query.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vornel::platform::linux_backend {
namespace {

#if defined(__x86_64__)
// Asks the kernel about the mount at "/" in two steps: statx yields its unique id, and statmount
// takes that id and fills a buffer with a fixed head followed by text. QueryRootMount turns the
// buffer into a MountEntry, fetching strings through AnswerText and wording the attribute bits
// through MountOptionsFromAttributes. No state outlives a call, and a missing required fact gives
// nullopt, on which SystemMount and AssignDrives fall back to the mount table.
constexpr long kStatmountCall = 457;
#else
constexpr long kStatmountCall = -1;  // only the x86-64 number is known to this build
#endif

constexpr unsigned kStatxMountIdUnique = 0x4000;  // stx_mnt_id holds the 64-bit unique id

struct MountIdRequest {
  std::uint32_t size;
  std::uint32_t spare;
  std::uint64_t mountId;
  std::uint64_t param;
};
// The request's bytes without padding: 4 + 4 + 8 + 8.
constexpr std::uint32_t kMountIdRequestSize = 24;

// The fixed part of statmount's answer (512 bytes); its string fields are offsets into the
// text that follows it.
struct StatmountHead {
  std::uint32_t size;
  std::uint32_t mountOptions;
  std::uint64_t mask;
  std::uint32_t deviceMajor;
  std::uint32_t deviceMinor;
  std::uint64_t magic;
  std::uint32_t superFlags;
  std::uint32_t fsType;
  std::uint64_t mountId;
  std::uint64_t parentId;
  std::uint32_t oldMountId;
  std::uint32_t oldParentId;
  std::uint64_t attributes;
  std::uint64_t propagation;
  std::uint64_t peerGroup;
  std::uint64_t master;
  std::uint64_t propagateFrom;
  std::uint32_t mountRoot;
  std::uint32_t mountPoint;
  std::uint64_t namespaceId;
  std::uint32_t fsSubtype;
  std::uint32_t superSource;
  std::uint32_t optionCount;
  std::uint32_t optionArray;
  std::uint32_t securityOptionCount;
  std::uint32_t securityOptionArray;
  // Fills the head up: the fields above take 144 bytes and 46 * 8 = 368 more make 512.
  std::uint64_t spare[46];
};
static_assert(sizeof(StatmountHead) == 512, "statmount's fixed part is 512 bytes");

constexpr std::uint64_t kSuperBasic = 0x1;
constexpr std::uint64_t kMountBasic = 0x2;
constexpr std::uint64_t kMountRoot = 0x8;
constexpr std::uint64_t kMountPoint = 0x10;
constexpr std::uint64_t kFsType = 0x20;
constexpr std::uint64_t kMountOptions = 0x80;
constexpr std::uint64_t kFsSubtype = 0x100;
constexpr std::uint64_t kSuperSource = 0x200;
// Facts without which no entry is built; mount options and subtype are requested too, but their
// absence is handled separately.
constexpr std::uint64_t kRequired = kSuperBasic | kMountBasic | kMountRoot | kMountPoint | kFsType | kSuperSource;

constexpr std::uint64_t kAttrReadOnly = 0x1;
constexpr std::uint64_t kAttrNoSuid = 0x2;
constexpr std::uint64_t kAttrNoDev = 0x4;
constexpr std::uint64_t kAttrNoExec = 0x8;
// A field of several bits holding one value, so it is masked and compared, not tested bit by bit;
// relatime is its zero value.
constexpr std::uint64_t kAttrAtimeMask = 0x70;
constexpr std::uint64_t kAttrRelatime = 0x00;
constexpr std::uint64_t kAttrNoAtime = 0x10;
constexpr std::uint64_t kAttrNoDirAtime = 0x80;
constexpr std::uint64_t kAttrIdmap = 0x100000;
constexpr std::uint64_t kAttrNoSymFollow = 0x200000;

constexpr std::size_t kAnswerSize = 16 * 1024;

// The text at `offset` of the answer's string area, if it lies inside what the kernel wrote.
std::optional<std::string> AnswerText(const std::vector<char>& answer, std::uint32_t offset) {
  const auto* head = reinterpret_cast<const StatmountHead*>(answer.data());
  // The reported size is capped by the buffer, so a larger value cannot lead the read past its
  // end.
  const std::size_t end = std::min<std::size_t>(head->size, answer.size());
  const std::size_t start = sizeof(StatmountHead) + offset;
  if (start >= end) return std::nullopt;
  const char* text = answer.data() + start;
  const std::size_t length = strnlen(text, end - start);
  if (length == end - start) return std::nullopt;  // no terminator inside the answer
  return std::string(text, length);
}

}  // namespace

// The first word has no comma and each later one brings its own: 0x6 gives
// "rw,nosuid,nodev,relatime". An atime value of 0x20 adds neither noatime nor relatime.
std::string MountOptionsFromAttributes(std::uint64_t attributes) {
  std::string options = (attributes & kAttrReadOnly) != 0 ? "ro" : "rw";
  if ((attributes & kAttrNoSuid) != 0) options += ",nosuid";
  if ((attributes & kAttrNoDev) != 0) options += ",nodev";
  if ((attributes & kAttrNoExec) != 0) options += ",noexec";
  if ((attributes & kAttrAtimeMask) == kAttrNoAtime) options += ",noatime";
  if ((attributes & kAttrNoDirAtime) != 0) options += ",nodiratime";
  if ((attributes & kAttrAtimeMask) == kAttrRelatime) options += ",relatime";
  if ((attributes & kAttrNoSymFollow) != 0) options += ",nosymfollow";
  if ((attributes & kAttrIdmap) != 0) options += ",idmapped";
  return options;
}

std::optional<MountEntry> QueryRootMount() {
  if (kStatmountCall < 0) return std::nullopt;
  struct statx root;
  if (::statx(AT_FDCWD, "/", AT_STATX_DONT_SYNC, kStatxMountIdUnique, &root) != 0) return std::nullopt;
  // A kernel that does not know the flag succeeds without setting it, and the id would then not be
  // the unique one statmount expects.
  if ((root.stx_mask & kStatxMountIdUnique) == 0) return std::nullopt;

  MountIdRequest request{kMountIdRequestSize, 0, root.stx_mnt_id, kRequired | kMountOptions | kFsSubtype};
  // An answer too large for this buffer makes the call fail, which ends in nullopt.
  std::vector<char> answer(kAnswerSize, 0);
  long done;
  do {
    done = ::syscall(kStatmountCall, &request, answer.data(), answer.size(), 0);
  } while (done != 0 && errno == EINTR);
  if (done != 0) return std::nullopt;
  const auto* head = reinterpret_cast<const StatmountHead*>(answer.data());
  // Checked before the fields are used, since an offset means something only when its mask bit is
  // set.
  if ((head->mask & kRequired) != kRequired) return std::nullopt;

  const auto point = AnswerText(answer, head->mountPoint);
  const auto mountRoot = AnswerText(answer, head->mountRoot);
  const auto type = AnswerText(answer, head->fsType);
  const auto source = AnswerText(answer, head->superSource);
  if (!point || *point != "/" || !mountRoot || !type || !source) return std::nullopt;

  MountEntry entry;
  entry.major = head->deviceMajor;
  entry.minor = head->deviceMinor;
  entry.root = *mountRoot;
  entry.mountPoint = *point;
  entry.options = MountOptionsFromAttributes(head->attributes);
  entry.fsType = *type;
  // "fuse" with subtype "sshfs" becomes "fuse.sshfs", the form IsNetworkFileSystem compares with;
  // a bare "fuse" would not match there.
  if ((head->mask & kFsSubtype) != 0) {
    const auto subtype = AnswerText(answer, head->fsSubtype);
    if (!subtype) return std::nullopt;
    entry.fsType += "." + *subtype;
  } else if (entry.fsType.rfind("fuse", 0) == 0) {
    return std::nullopt;  // a FUSE type whose subtype this kernel may not tell
  }
  entry.source = *source;
  if ((head->mask & kMountOptions) != 0) {
    // Unreadable super options leave the field empty instead of discarding the entry.
    if (const auto options = AnswerText(answer, head->mountOptions)) entry.superOptions = *options;
  }
  return entry;
}

}  // namespace vornel::platform::linux_backend
