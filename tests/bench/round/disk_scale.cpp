// The first disk serial over a fixture tree of virtio disks (tests/bench/run.sh makes trees
// of 1 and of 20): the library's core with the Linux backend reading the tree, its snapshot
// loaded afresh for every run (a test-program hook), against the floor's reads of the same
// tree (the disk list, the first disk's udev record and serial). Medians of 11 runs; the
// two answers are printed so the runner can see they agree.
//   vornel_disk_scale TREE
#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/linux/file_tree.h"
#include "vornel/vornel.h"

namespace vornel {
void WmiResetSnapshot();
}

namespace {

long long Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long long Median(std::vector<long long> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string FirstLine(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::string();
  char buffer[512];
  const ssize_t got = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (got <= 0) return std::string();
  std::string line(buffer, static_cast<std::size_t>(got));
  return line.substr(0, line.find_first_of("\r\n"));
}

// The floor: the first virtio disk by name, its udev record's short serial, else its serial.
std::string FloorSerial(const std::string& tree) {
  DIR* dir = opendir((tree + "/sys/block").c_str());
  if (dir == nullptr) return std::string();
  std::string first;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind("vd", 0) == 0 && (first.empty() || name < first)) first = name;
  }
  closedir(dir);
  if (first.empty()) return std::string();
  const std::string disk = tree + "/sys/block/" + first;
  const std::string udev = FirstLine(tree + "/run/udev/data/b" + FirstLine(disk + "/dev"));
  (void)udev;  // none in these trees: the open that fails is the floor's whole cost
  return FirstLine(disk + "/serial");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string tree = argv[1];
  std::vector<long long> library, floor;
  char buffer[256] = {};
  std::string floorAnswer;
  vornel::platform::linux_backend::SetFileTreeRoot(tree);
  for (int run = 0; run < 11; ++run) {
    vornel::WmiResetSnapshot();
    const long long start = Now();
    const int32_t length = DLL_VN_GetHDDInfo(buffer, sizeof buffer - 1);
    library.push_back(Now() - start);
    buffer[length < 0 ? 0 : std::min<int32_t>(length, sizeof buffer - 1)] = 0;
  }
  for (int run = 0; run < 11; ++run) {
    const long long start = Now();
    floorAnswer = FloorSerial(tree);
    floor.push_back(Now() - start);
  }
  std::printf("library-disks %lld\nfloor-disks %lld\nlibrary-answer %s\nfloor-answer %s\n", Median(library),
              Median(floor), buffer, floorAnswer.c_str());
  return 0;
}
