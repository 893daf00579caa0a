// The order of the physical drives, from disk facts alone (the rule is in the header).
#include "platform/linux/policy/drive_order.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace vornel::platform::linux_backend::policy {
namespace {

// Sorts disks into drive order from the facts passed in, keeping no state. OrderPhysicalDrives
// first has DisksHoldingRoot walk from the root's device down to the disks under it, then sorts by
// a rank of medium, root and path presence. Ties go to StablePathBefore, which splits both paths
// into fields and compares them pairwise, and at the end to the kernel name.
bool IsDecimal(const std::string& field) {
  return !field.empty() && std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "pci-0000:00:17.0-ata-1" -> "pci", "0000", "00", "17", "0", "ata", "1".
std::vector<std::string> PathFields(const std::string& path) {
  // Starting with one field means the result is never empty: an empty path gives one empty field,
  // and two separators in a row give an empty field between them.
  std::vector<std::string> fields(1);
  for (const char c : path) {
    if (c == '-' || c == ':' || c == '.' || c == '/') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// -1, 0, 1 as `a` comes before, with, or after `b`.
int CompareFields(const std::string& a, const std::string& b) {
  if (IsDecimal(a) && IsDecimal(b)) {
    // Leading zeros are dropped and the longer number is the greater, so no conversion can
    // overflow: 010 becomes 10 and comes after 9, while 0000 and 0 both become empty and are
    // equal.
    const std::size_t za = a.find_first_not_of('0'), zb = b.find_first_not_of('0');
    const std::string va = za == std::string::npos ? "" : a.substr(za);
    const std::string vb = zb == std::string::npos ? "" : b.substr(zb);
    if (va.size() != vb.size()) return va.size() < vb.size() ? -1 : 1;
    if (va != vb) return va < vb ? -1 : 1;
    return 0;
  }
  if (a != b) return a < b ? -1 : 1;
  return 0;
}

bool NameBefore(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

bool StablePathBefore(const std::string& a, const std::string& b) {
  const std::vector<std::string> fa = PathFields(a), fb = PathFields(b);
  for (std::size_t i = 0; i < fa.size() && i < fb.size(); ++i) {
    if (const int order = CompareFields(fa[i], fb[i])) return order < 0;
  }
  // All shared fields are equal here, so the path with fewer fields comes first; with equal counts
  // neither is before the other.
  return fa.size() < fb.size();
}

bool IsRemovableMedium(const DiskFacts& disk) {
  if (disk.removable.value_or(false)) return true;
  if (disk.busType == kBusTypeUsb) return true;
  // A card whose type is not known counts as removable, since the empty fallback differs from MMC.
  if (disk.busType == kBusTypeSd) return disk.deviceType.value_or("") != "MMC";
  return false;
}

std::vector<std::string> DisksHoldingRoot(const RootFacts& root, const std::vector<DiskFacts>& disks) {
  std::vector<std::string> holding;
  if (!root.device) return holding;
  std::map<std::string, const BlockDeviceFacts*> devices;
  for (const BlockDeviceFacts& device : root.below) devices.emplace(device.name, &device);
  std::set<std::string> isDisk;
  for (const DiskFacts& disk : disks) isDisk.insert(disk.name);

  // Down from the root's device: a partition to its disk, a mapped or MD device to the
  // devices it is built on. Each device is visited once, so a loop in the facts ends.
  std::set<std::string> seen;
  std::vector<std::string> pending{*root.device};
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    if (!seen.insert(name).second) continue;
    if (isDisk.count(name) != 0) {
      holding.push_back(name);
      continue;
    }
    const auto found = devices.find(name);
    if (found == devices.end()) continue;
    if (found->second->partitionOf) pending.push_back(*found->second->partitionOf);
    for (const std::string& slave : found->second->slaves) pending.push_back(slave);
  }
  return holding;
}

std::vector<std::string> OrderPhysicalDrives(const std::vector<DiskFacts>& disks, const RootFacts& root) {
  const std::vector<std::string> holding = DisksHoldingRoot(root, disks);
  const auto holdsRoot = [&](const DiskFacts& d) {
    return std::find(holding.begin(), holding.end(), d.name) != holding.end();
  };
  std::vector<const DiskFacts*> order;
  for (const DiskFacts& disk : disks) order.push_back(&disk);
  std::sort(order.begin(), order.end(), [&](const DiskFacts* a, const DiskFacts* b) {
    const auto rank = [&](const DiskFacts* d) {
      // False sorts before true, hence the two negations: a fixed root disk with a path ranks
      // (false, false, false), ahead of another fixed disk at (false, true, false).
      return std::make_tuple(IsRemovableMedium(*d), !holdsRoot(*d), !d->stablePath.has_value());
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    // Equal ranks mean both disks have a path or neither does. Paths that differ as text can still
    // compare equal, such as ata-1 and ata-01, and then the name decides.
    if (a->stablePath && b->stablePath && *a->stablePath != *b->stablePath) {
      if (StablePathBefore(*a->stablePath, *b->stablePath)) return true;
      if (StablePathBefore(*b->stablePath, *a->stablePath)) return false;
    }
    return NameBefore(a->name, b->name);
  });
  std::vector<std::string> names;
  for (const DiskFacts* disk : order) names.push_back(disk->name);
  return names;
}

}  // namespace vornel::platform::linux_backend::policy
