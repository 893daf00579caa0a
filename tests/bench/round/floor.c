/* The floor of the round benchmarks: plain C that makes the reads the library's answers stand
 * on, on a Linux machine, and gives the same answers, with nothing else: no platform layer, no
 * collector, no pattern engine. It knows the library's rules only as far as a machine of this
 * kind needs them (adapters from /sys/class/net, the disk serial from sysfs or udev, the
 * BIOS serial from the firmware file or /dev/mem, the volume of "/" from the file system's own
 * answers), which is what makes it a floor rather than a second implementation.
 *
 *   floor answers          the thirteen answers, one a line, as bytes in hex (GUID aside)
 *   floor round            medians of 11 batches: warm round, warm GetVornel, warm GetHardware
 *   floor first            one fresh-process figure: snapshot and first round
 *   floor licence          fresh process: the whole snapshot and the machine code
 *   floor licence-fact     fresh process: only the machine code's own fact
 *   floor snapshot         fresh process: the snapshot alone
 *   floor native           warm round with no snapshot values: every answer from its native
 *                          source (the kernel's link and address lists, the first disk, CPUID)
 *   floor native-answers   the thirteen answers of that round
 *   floor tcp N            N TCP connections of its own on 127.0.0.1, then warm local IP the
 *                          way a process without a snapshot address finds it: the adapter
 *                          count, the host name's addresses, one socket-diagnostics dump, the
 *                          process's own socket inodes, the local end towards the own peer
 * Each prints "name nanoseconds" lines. */
#define _GNU_SOURCE
#include <cpuid.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include "md5.h"
#include "own_connections.h"

static const char kPlaceholder[] = "LimitsOfAuthority";

static long long Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

/* The first line of a regular file, opened without blocking; 0 when there is none. */
static int ReadLine(const char* path, char* out, size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat info;
  ssize_t got = -1;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) got = read(fd, out, size - 1);
  close(fd);
  if (got < 0) return 0;
  out[got] = 0;
  out[strcspn(out, "\r\n")] = 0;
  return 1;
}

struct Snapshot {
  char biosSerial[256];
  char biosDate[64];
  char macList[8192];
  char connectedMac[32];
  char ip[32];
  char cpuName[256];
  char processorId[32];
  char computerName[64];
  char diskSerial[256];
};

static void CpuSerial(char* out) {
  unsigned a, b, c, d;
  __cpuid(1, a, b, c, d);
  sprintf(out, "%08X%08X", d, a);
}

typedef char InterfaceName[IF_NAMESIZE + 1];

static void LoadAdapters(struct Snapshot* s) {
  DIR* dir = opendir("/sys/class/net");
  if (dir == NULL) return;
  InterfaceName* names = NULL;
  size_t count = 0, capacity = 0;
  for (struct dirent* e; (e = readdir(dir)) != NULL;) {
    if (e->d_name[0] == '.' || strlen(e->d_name) > IF_NAMESIZE) continue;
    if (count == capacity) {
      capacity = capacity ? 2 * capacity : 64;
      InterfaceName* grown = realloc(names, capacity * sizeof *names);
      if (grown == NULL) break;
      names = grown;
    }
    strcpy(names[count++], e->d_name);
  }
  closedir(dir);
  qsort(names, count, sizeof names[0], (int (*)(const void*, const void*))strcmp);
  char connected[IF_NAMESIZE + 1] = "";
  for (size_t i = 0; i < count; ++i) {
    char path[160], link[256], address[64], state[32];
    snprintf(path, sizeof path, "/sys/class/net/%s/device", names[i]);
    const ssize_t n = readlink(path, link, sizeof link - 1);
    if (n <= 0) continue;  /* no device: not physical */
    snprintf(path, sizeof path, "/sys/class/net/%s/address", names[i]);
    if (!ReadLine(path, address, sizeof address)) continue;
    for (char* p = address; *p; ++p) if (*p >= 'a' && *p <= 'f') *p -= 32;
    if (strlen(s->macList) + strlen(address) + 2 > sizeof s->macList) continue;
    if (s->macList[0]) strcat(s->macList, ";");
    strcat(s->macList, address);
    snprintf(path, sizeof path, "/sys/class/net/%s/operstate", names[i]);
    if (!connected[0] && ReadLine(path, state, sizeof state) && strcmp(state, "up") == 0) {
      strcpy(connected, names[i]);
      strcpy(s->connectedMac, address);
    }
  }
  free(names);
  if (!connected[0]) return;
  const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  struct ifreq request;
  memset(&request, 0, sizeof request);
  strcpy(request.ifr_name, connected);
  if (sock >= 0 && ioctl(sock, SIOCGIFADDR, &request) == 0) {
    strcpy(s->ip, inet_ntoa(((struct sockaddr_in*)&request.ifr_addr)->sin_addr));
  }
  if (sock >= 0) close(sock);
}

static int IsDiskName(const char* name) {
  static const char* const kPrefixes[] = {"sd", "nvme", "vd", "xvd", "hd", "mmcblk"};
  for (size_t i = 0; i < sizeof kPrefixes / sizeof kPrefixes[0]; ++i)
    if (strncmp(name, kPrefixes[i], strlen(kPrefixes[i])) == 0) return 1;
  return 0;
}

static void LoadDiskSerial(char* out) {
  DIR* dir = opendir("/sys/block");
  if (dir == NULL) return;
  char first[64] = "";
  for (struct dirent* e; (e = readdir(dir)) != NULL;) {
    if (IsDiskName(e->d_name) && (!first[0] || strcmp(e->d_name, first) < 0) && strlen(e->d_name) < sizeof first)
      strcpy(first, e->d_name);
  }
  closedir(dir);
  if (!first[0]) return;
  char path[128], dev[32], line[512];
  snprintf(path, sizeof path, "/sys/block/%s/dev", first);
  if (ReadLine(path, dev, sizeof dev)) {
    snprintf(path, sizeof path, "/run/udev/data/b%s", dev);
    FILE* udev = fopen(path, "re");
    if (udev != NULL) {
      while (fgets(line, sizeof line, udev)) {
        if (strncmp(line, "E:ID_SERIAL_SHORT=", 18) == 0) {
          line[strcspn(line, "\r\n")] = 0;
          strcpy(out, line + 18);
          break;
        }
      }
      fclose(udev);
      if (out[0]) return;
    }
  }
  snprintf(path, sizeof path, "/sys/block/%s/serial", first);
  if (ReadLine(path, out, 256) && out[0]) return;
  snprintf(path, sizeof path, "/sys/block/%s/device/serial", first);
  ReadLine(path, out, 256);
}

static void LoadSnapshot(struct Snapshot* s) {
  memset(s, 0, sizeof *s);
  LoadAdapters(s);
  ReadLine("/sys/class/dmi/id/product_serial", s->biosSerial, sizeof s->biosSerial);
  char date[64];
  if (ReadLine("/sys/class/dmi/id/bios_date", date, sizeof date) && strlen(date) == 10)
    sprintf(s->biosDate, "%.4s%.2s%.2s", date + 6, date, date + 3);
  FILE* cpu = fopen("/proc/cpuinfo", "re");
  char line[1024];
  while (cpu != NULL && fgets(line, sizeof line, cpu)) {
    if (strncmp(line, "model name", 10) == 0) {
      const char* value = strchr(line, ':');
      if (value != NULL) {
        for (++value; *value == ' ' || *value == '\t'; ++value) {
        }
        snprintf(s->cpuName, sizeof s->cpuName, "%s", value);
        s->cpuName[strcspn(s->cpuName, "\r\n")] = 0;
      }
      break;
    }
  }
  if (cpu != NULL) fclose(cpu);
  CpuSerial(s->processorId);
  struct utsname names;
  if (uname(&names) == 0) {
    size_t n = strcspn(names.nodename, ".");
    if (n > 15) n = 15;
    for (size_t i = 0; i < n; ++i) {
      const char c = names.nodename[i];
      s->computerName[i] = (char)(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
  }
  LoadDiskSerial(s->diskSerial);
}

/* ---- the per-call native reads */

static char g_ownDirectory[4096];
static char g_hostDirectory[4096];

/* The companion beside the library, then beside the host when that is another directory:
 * missing here, as on the machines benchmarked (an open that fails is the whole cost). */
static int CompanionField(int field, char* out) {
  (void)field;
  (void)out;
  const char* const directories[] = {g_ownDirectory, g_hostDirectory};
  for (int i = 0; i < 2; ++i) {
    if (i == 1 && strcmp(g_hostDirectory, g_ownDirectory) == 0) break;  /* tried already */
    char path[4200];
    snprintf(path, sizeof path, "%slibOstrevi.so", directories[i]);
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0) {
      close(fd);
      return 0; /* a floor with a companion would load it here */
    }
  }
  return 0;
}

/* The BIOS serial: the snapshot's, else the firmware area (/dev/mem), else thirty zeros. 1
 * when the area was read or the snapshot answered. */
static int BiosSerial(const struct Snapshot* s, char* out) {
  if (s->biosSerial[0]) {
    strcpy(out, s->biosSerial);
    return 1;
  }
  strcpy(out, "000000000000000000000000000000");
  int fd = open("/dev/mem", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    /* For a user who may not open it: the area as root recorded it at boot, where that file is
     * (not on the machines benchmarked: the open that fails is its whole cost). */
    fd = open("/var/lib/vornel/firmware-facts", O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0) close(fd);
    return 0;
  }
  static unsigned char area[0x10000];
  const ssize_t got = pread(fd, area, 0xFFFF, 0xF0000);
  close(fd);
  if (got != 0xFFFF) return 0;
  area[0xFFFF] = 0;
  if (memmem(area, 0xFFFF, "Award Modular BIOS", 18)) sprintf(out, "Award Modular BIOS-%s", (char*)area + 0xEC71);
  else if (memmem(area, 0xFFFF, "American Megatrends Inc", 23)) sprintf(out, "American Megatrends Inc-%s", (char*)area + 0xF478);
  return 1;
}

static void HddInfo(const struct Snapshot* s, char* out) {
  if (CompanionField(4, out)) return;
  strcpy(out, s->diskSerial[0] ? s->diskSerial : "");
}

static void MacList(const struct Snapshot* s, char* out) {
  if (CompanionField(3, out)) return;
  strcpy(out, s->macList);
}

static void HexDigest(const char* text, char* out) {
  unsigned char digest[16];
  Md5(text, strlen(text), digest);
  for (int i = 0; i < 16; ++i) sprintf(out + 2 * i, "%02X", digest[i]);
}

struct Volume {
  char type[16];
  unsigned long long size;
  unsigned serial;
  char label[256];
  int ok;
};

/* The file system at "/": its type from statmount, its UUID and label from the file system
 * itself (no /dev/disk links on these machines: their directories are looked for first). */
static void ReadRootVolume(struct Volume* v) {
  memset(v, 0, sizeof *v);
  struct statx root;
  if (statx(AT_FDCWD, "/", AT_STATX_DONT_SYNC, 0x4000, &root) == 0) {
    struct { uint32_t size, spare; uint64_t id, param; } request = {24, 0, root.stx_mnt_id, 0x20};
    static union { struct { uint32_t size, opts; uint64_t mask; uint32_t major, minor; uint64_t magic; uint32_t flags, fsType; } head; char bytes[4096]; } answer;
    if (syscall(457, &request, &answer, sizeof answer, 0) == 0) {
      const char* type = answer.bytes + 512 + answer.head.fsType;
      for (size_t i = 0; type[i] && i < sizeof v->type - 1; ++i) v->type[i] = (char)(type[i] >= 'a' && type[i] <= 'z' ? type[i] - 32 : type[i]);
    }
  }
  DIR* links = opendir("/dev/disk/by-uuid");
  if (links != NULL) closedir(links);
  const int fd = open("/", O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NONBLOCK);
  if (fd >= 0) {
    struct { uint8_t length; uint8_t uuid[16]; } id;
    int nil = 1;
    if (ioctl(fd, _IOR(0x15, 0, id), &id) == 0 && id.length >= 4 && id.length <= 16) {
      for (int i = 0; i < id.length; ++i) nil = nil && id.uuid[i] == 0;
      v->serial = (unsigned)id.uuid[0] << 24 | (unsigned)id.uuid[1] << 16 | (unsigned)id.uuid[2] << 8 | id.uuid[3];
    }
    struct statfs fs;
    if (!nil) {
      v->ok = 1;
    } else if (statfs("/", &fs) == 0) {  /* a nil UUID names nothing: the file-system id's low word */
      memcpy(&v->serial, &fs.f_fsid, sizeof v->serial);
      v->ok = 1;
    }
    links = opendir("/dev/disk/by-label");
    if (links != NULL) closedir(links);
    char label[256] = {0};
    if (ioctl(fd, _IOR(0x94, 49, char[256]), label) == 0) strcpy(v->label, label);
    close(fd);
  }
  struct statvfs info;
  if (statvfs("/", &info) == 0) v->size = (unsigned long long)info.f_blocks * (info.f_frsize ? info.f_frsize : info.f_bsize);
}

static void Summary(const struct Snapshot* s, char* out) {
  char bios[256], hdd[256], biosHex[33], hddHex[33], partition[64], serial[16];
  BiosSerial(s, bios);
  HexDigest(bios, biosHex);
  HddInfo(s, hdd);
  if (hdd[0]) HexDigest(hdd, hddHex); else strcpy(hddHex, kPlaceholder);
  struct Volume v;
  ReadRootVolume(&v);
  sprintf(partition, "C,%s,%d", v.type, (int)(v.size / 1073741824ull));
  sprintf(serial, "%08x", v.serial);
  sprintf(out, "BIOS:%s,HDD:%s,MAC:%s,PI:%s,VOL:%s,VOLNAME:%s", biosHex, hddHex,
          s->connectedMac[0] ? s->connectedMac : kPlaceholder, partition, v.ok ? serial : kPlaceholder,
          v.ok && v.label[0] ? v.label : kPlaceholder);
}

static size_t MachineCode(const struct Snapshot* s, unsigned char* out) {
  char fact[256];
  if (!BiosSerial(s, fact)) HddInfo(s, fact);
  unsigned char digest[16];
  Md5(fact, strlen(fact), digest);
  size_t n = 0;
  while (n < 16 && digest[n] != 0) out[n] = digest[n], ++n;
  return n;
}

static void Guid(char* out) {
  unsigned char b[16];
  if (getrandom(b, sizeof b, 0) != sizeof b) memset(b, 0, sizeof b);
  b[6] = (unsigned char)((b[6] & 0x0F) | 0x40);
  b[8] = (unsigned char)((b[8] & 0x3F) | 0x80);
  sprintf(out, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1], b[2], b[3], b[4],
          b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

static const char* OrPlaceholder(const char* text) { return text[0] ? text : kPlaceholder; }

/* One round of the thirteen answers, into `answers` (13 texts). */
static size_t g_codeLength;
static void Round(const struct Snapshot* s, char answers[14][8192]) {
  Summary(s, answers[0]);
  HddInfo(s, answers[1]);
  strcpy(answers[1], OrPlaceholder(answers[1]));
  MacList(s, answers[2]);
  strcpy(answers[2], OrPlaceholder(answers[2]));
  strcpy(answers[3], s->processorId);
  strcpy(answers[4], OrPlaceholder(s->ip));
  BiosSerial(s, answers[5]);
  strcpy(answers[6], OrPlaceholder(s->connectedMac));
  if (s->biosDate[0]) strcpy(answers[7], s->biosDate);
  else if (!ReadLine("/sys/class/dmi/id/bios_date", answers[7], 64)) strcpy(answers[7], kPlaceholder);
  strcpy(answers[8], OrPlaceholder(s->cpuName));
  strcpy(answers[9], s->computerName[0] ? s->computerName : "Unable to Get Computer Name");
  Guid(answers[10]);
  g_codeLength = MachineCode(s, (unsigned char*)answers[11]);
  answers[11][g_codeLength] = 0;
  /* DLL_VN_GetHardware: the summary, the disk serial and the MAC list once more. */
  Summary(s, answers[12]);
  HddInfo(s, answers[13]);
  MacList(s, answers[13]);
}


/* ---- the native path: no snapshot values */

/* One netlink dump (RTM_GETLINK, RTM_GETADDR or SOCK_DIAG_BY_FAMILY) into `out`; the bytes read. */
static size_t NetlinkDump(int protocol, const void* request, size_t length, char* out, size_t size) {
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, protocol);
  if (fd < 0) return 0;
  struct sockaddr_nl kernel = {.nl_family = AF_NETLINK};
  size_t used = 0;
  if (sendto(fd, request, length, 0, (struct sockaddr*)&kernel, sizeof kernel) == (ssize_t)length) {
    for (;;) {
      const ssize_t got = recv(fd, out + used, size - used, 0);
      if (got <= 0) break;
      const struct nlmsghdr* last = (const struct nlmsghdr*)(out + used);
      int done = 0;
      for (int left = (int)got; NLMSG_OK(last, left); last = NLMSG_NEXT(last, left))
        if (last->nlmsg_type == NLMSG_DONE || last->nlmsg_type == NLMSG_ERROR) done = 1;
      used += (size_t)got;
      if (done || size - used < 65536) break;
    }
  }
  close(fd);
  return used;
}

static size_t DumpRoute(int type, char* out, size_t size) {
  struct { struct nlmsghdr head; struct ifinfomsg body; } request;
  memset(&request, 0, sizeof request);
  request.head.nlmsg_len = type == RTM_GETLINK ? sizeof request : NLMSG_LENGTH(sizeof(struct ifaddrmsg));
  request.head.nlmsg_type = (unsigned short)type;
  request.head.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.head.nlmsg_seq = 1;
  request.body.ifi_family = type == RTM_GETLINK ? AF_UNSPEC : AF_INET;
  return NetlinkDump(NETLINK_ROUTE, &request, request.head.nlmsg_len, out, size);
}

static char g_dump[1 << 22];

struct NativeAdapters {
  int count;            /* adapters with a device */
  char list[8192];      /* "aa-bb-..;" each */
  char identifying[32]; /* the first up and running one, upper case */
  char firstAddress[32];
};

/* The kernel's link list and address list, each link's device looked at in sysfs. */
static void ReadNativeAdapters(struct NativeAdapters* a) {
  memset(a, 0, sizeof *a);
  const size_t links = DumpRoute(RTM_GETLINK, g_dump, sizeof g_dump);
  int left = (int)links;
  for (const struct nlmsghdr* m = (const struct nlmsghdr*)g_dump; NLMSG_OK(m, left); m = NLMSG_NEXT(m, left)) {
    if (m->nlmsg_type != RTM_NEWLINK) continue;
    const struct ifinfomsg* info = NLMSG_DATA(m);
    if (info->ifi_flags & IFF_LOOPBACK) continue;
    const char* name = NULL;
    const unsigned char* mac = NULL;
    int attributes = (int)IFLA_PAYLOAD(m);
    for (const struct rtattr* r = IFLA_RTA(info); RTA_OK(r, attributes); r = RTA_NEXT(r, attributes)) {
      if (r->rta_type == IFLA_IFNAME) name = RTA_DATA(r);
      if (r->rta_type == IFLA_ADDRESS && RTA_PAYLOAD(r) == 6) mac = RTA_DATA(r);
    }
    if (name == NULL || mac == NULL) continue;
    char path[160], link[512];
    snprintf(path, sizeof path, "/sys/class/net/%s", name);
    const ssize_t n = readlink(path, link, sizeof link - 1);
    if (n <= 0) continue;
    link[n] = 0;
    if (strstr(link, "/virtual/") != NULL) continue;
    snprintf(path, sizeof path, "/sys/class/net/%s/device/subsystem", name);
    if (readlink(path, link, sizeof link - 1) <= 0) continue;
    ++a->count;
    char text[32];
    sprintf(text, "%02x-%02x-%02x-%02x-%02x-%02x;", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    if (strlen(a->list) + strlen(text) < sizeof a->list) strcat(a->list, text);
    if (!a->identifying[0] && (info->ifi_flags & (IFF_UP | IFF_RUNNING)) == (IFF_UP | IFF_RUNNING))
      sprintf(a->identifying, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  }
  const size_t addresses = DumpRoute(RTM_GETADDR, g_dump, sizeof g_dump);
  left = (int)addresses;
  for (const struct nlmsghdr* m = (const struct nlmsghdr*)g_dump; NLMSG_OK(m, left); m = NLMSG_NEXT(m, left)) {
    if (m->nlmsg_type != RTM_NEWADDR || a->firstAddress[0]) continue;
    const struct ifaddrmsg* info = NLMSG_DATA(m);
    int attributes = (int)IFA_PAYLOAD(m);
    for (const struct rtattr* r = IFA_RTA(info); RTA_OK(r, attributes); r = RTA_NEXT(r, attributes)) {
      if (r->rta_type != IFA_LOCAL || RTA_PAYLOAD(r) != 4) continue;
      if (((const unsigned char*)RTA_DATA(r))[0] == 127) continue;
      inet_ntop(AF_INET, RTA_DATA(r), a->firstAddress, sizeof a->firstAddress);
    }
  }
}

/* The first disk's serial, as the drive acquisition finds it: the serial the kernel and udev
 * report. */
static void NativeDiskSerial(char* out) {
  out[0] = 0;
  LoadDiskSerial(out);
}

static long g_processors;

static void NativeRound(char answers[14][8192]) {
  struct Snapshot none;
  memset(&none, 0, sizeof none);
  struct NativeAdapters adapters;
  /* GetVornel: the BIOS serial, the disk serial, the identifying MAC, the volume. */
  char bios[256], hdd[256], biosHex[33], hddHex[33];
  BiosSerial(&none, bios);
  HexDigest(bios, biosHex);
  NativeDiskSerial(hdd);
  if (hdd[0]) HexDigest(hdd, hddHex); else strcpy(hddHex, kPlaceholder);
  ReadNativeAdapters(&adapters);
  struct Volume v;
  ReadRootVolume(&v);
  char partition[64], serial[16];
  sprintf(partition, "C,%s,%d", v.type, (int)(v.size / 1073741824ull));
  sprintf(serial, "%08x", v.serial);
  sprintf(answers[0], "BIOS:%s,HDD:%s,MAC:%s,PI:%s,VOL:%s,VOLNAME:%s", biosHex, hddHex,
          OrPlaceholder(adapters.identifying), partition, v.ok ? serial : kPlaceholder,
          v.ok && v.label[0] ? v.label : kPlaceholder);
  CompanionField(4, answers[1]);
  NativeDiskSerial(answers[1]);
  strcpy(answers[1], OrPlaceholder(answers[1]));
  CompanionField(3, answers[2]);
  ReadNativeAdapters(&adapters);
  strcpy(answers[2], OrPlaceholder(adapters.list));
  unsigned a, b, c, d, signature;
  __cpuid(1, signature, b, c, d);
  __cpuid(3, a, b, c, d);
  sprintf(answers[3], "%08X-%08X-%08X", signature, d, c);
  struct utsname names;
  ReadNativeAdapters(&adapters);
  uname(&names);
  strcpy(answers[4], OrPlaceholder(adapters.count == 1 ? adapters.firstAddress : ""));
  BiosSerial(&none, answers[5]);
  ReadNativeAdapters(&adapters);
  strcpy(answers[6], OrPlaceholder(adapters.identifying));
  if (!ReadLine("/sys/class/dmi/id/bios_date", answers[7], 64)) strcpy(answers[7], kPlaceholder);
  unsigned brand[12] = {0};
  __cpuid(0x80000002, brand[0], brand[1], brand[2], brand[3]);
  __cpuid(0x80000003, brand[4], brand[5], brand[6], brand[7]);
  __cpuid(0x80000004, brand[8], brand[9], brand[10], brand[11]);
  if (g_processors == 0) g_processors = sysconf(_SC_NPROCESSORS_ONLN);
  snprintf(answers[8], 8192, "%.48s", (const char*)brand);
  if (g_processors > 1) sprintf(answers[8] + strlen(answers[8]), "*%ld", g_processors);
  uname(&names);
  size_t n = strcspn(names.nodename, ".");
  if (n > 15) n = 15;
  for (size_t i = 0; i < n; ++i) answers[9][i] = (char)(names.nodename[i] >= 'a' && names.nodename[i] <= 'z' ? names.nodename[i] - 32 : names.nodename[i]);
  answers[9][n] = 0;
  Guid(answers[10]);
  char fact[256];
  if (!BiosSerial(&none, fact)) NativeDiskSerial(fact);
  unsigned char digest[16];
  Md5(fact, strlen(fact), digest);
  g_codeLength = 0;
  while (g_codeLength < 16 && digest[g_codeLength] != 0) answers[11][g_codeLength] = (char)digest[g_codeLength], ++g_codeLength;
  answers[11][g_codeLength] = 0;
  /* GetHardware: the summary, the disk serial and the MAC list once more. */
  BiosSerial(&none, bios);
  NativeDiskSerial(hdd);
  ReadNativeAdapters(&adapters);
  ReadRootVolume(&v);
  NativeDiskSerial(answers[13]);
  ReadNativeAdapters(&adapters);
}

/* ---- the TCP path */

static int CompareInode(const void* a, const void* b) {
  const unsigned long x = *(const unsigned long*)a, y = *(const unsigned long*)b;
  return x < y ? -1 : x > y;
}

static unsigned long g_inodes[1 << 16];

/* The local IP without a snapshot address and with more than one adapter: the host name's
 * addresses, then the remote end of the process's first own TCP row and the local end of the
 * first row (in address order) towards it. */
static void TcpLocalIp(char* out) {
  struct NativeAdapters adapters;
  ReadNativeAdapters(&adapters);
  char host[256];
  struct addrinfo hints = {.ai_family = AF_INET, .ai_socktype = SOCK_STREAM}, *found = NULL;
  out[0] = 0;
  if (gethostname(host, sizeof host) != 0 || getaddrinfo(host, NULL, &hints, &found) != 0) return;
  freeaddrinfo(found);
  struct { struct nlmsghdr head; struct inet_diag_req_v2 body; } request;
  memset(&request, 0, sizeof request);
  request.head.nlmsg_len = sizeof request;
  request.head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.head.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.body.sdiag_family = AF_INET;
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = ~0u;
  const size_t got = NetlinkDump(NETLINK_SOCK_DIAG, &request, sizeof request, g_dump, sizeof g_dump);
  size_t owned = 0;
  DIR* fds = opendir("/proc/self/fd");
  for (struct dirent* e; fds != NULL && (e = readdir(fds)) != NULL && owned < sizeof g_inodes / sizeof g_inodes[0];) {
    char link[64];
    const ssize_t n = readlinkat(dirfd(fds), e->d_name, link, sizeof link - 1);
    if (n > 8 && strncmp(link, "socket:[", 8) == 0) g_inodes[owned++] = strtoul(link + 8, NULL, 10);
  }
  if (fds != NULL) closedir(fds);
  qsort(g_inodes, owned, sizeof g_inodes[0], CompareInode);
  const struct inet_diag_msg* own = NULL;
  int left = (int)got;
  for (const struct nlmsghdr* m = (const struct nlmsghdr*)g_dump; NLMSG_OK(m, left) && own == NULL; m = NLMSG_NEXT(m, left)) {
    if (m->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
    const struct inet_diag_msg* row = NLMSG_DATA(m);
    unsigned long inode = row->idiag_inode;
    if (bsearch(&inode, g_inodes, owned, sizeof g_inodes[0], CompareInode) != NULL) own = row;
  }
  if (own == NULL) return;
  const unsigned peer = own->id.idiag_dst[0];
  const struct inet_diag_msg* best = NULL;
  left = (int)got;
  for (const struct nlmsghdr* m = (const struct nlmsghdr*)g_dump; NLMSG_OK(m, left); m = NLMSG_NEXT(m, left)) {
    if (m->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
    const struct inet_diag_msg* row = NLMSG_DATA(m);
    if (row->id.idiag_dst[0] != peer) continue;
    if (best == NULL || ntohl(row->id.idiag_src[0]) < ntohl(best->id.idiag_src[0]) ||
        (row->id.idiag_src[0] == best->id.idiag_src[0] && ntohs(row->id.idiag_sport) < ntohs(best->id.idiag_sport)))
      best = row;
  }
  if (best != NULL) inet_ntop(AF_INET, best->id.idiag_src, out, 32);
}

static void LearnDirectories(char** argv) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = 0;
    *(strrchr(self, '/') + 1) = 0;
    strcpy(g_ownDirectory, self);
    strcpy(g_hostDirectory, self);
  }
  (void)argv;
}

static int CompareLong(const void* a, const void* b) {
  const long long x = *(const long long*)a, y = *(const long long*)b;
  return x < y ? -1 : x > y;
}

static long long Median(long long* values, int count) {
  qsort(values, (size_t)count, sizeof *values, CompareLong);
  return values[count / 2];
}

static char g_answers[14][8192];

/* The answers of the last round, one a line as the library's program prints them. */
static void PrintAnswers(void) {
  static const char* const kNames[] = {"DLL_VN_GetVornel", "DLL_VN_GetHDDInfo", "DLL_VN_GetMACInfo:0xF7",
                                       "DLL_VN_GetCPUSerial", "DLL_VN_GetLocalIP", "DLL_VN_GetBIOSSerial",
                                       "DLL_VN_GetMACAddressNetBios", "DLL_VN_GetBiosDate", "DLL_VN_GetCpuBrand",
                                       "DLL_VN_GetComputerName", NULL, "DLL_VN_GetMachineCode"};
  for (int i = 0; i < 12; ++i) {
    if (kNames[i] == NULL) continue;
    const size_t n = i == 11 ? g_codeLength : strlen(g_answers[i]);
    printf("%s ", kNames[i]);
    for (size_t j = 0; j < n; ++j) printf("%02x", (unsigned char)g_answers[i][j]);
    printf("\n");
  }
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s answers|round|first|licence|licence-fact|snapshot\n", argv[0]);
    return 2;
  }
  LearnDirectories(argv);
  static struct Snapshot snapshot;
  const char* mode = argv[1];
  if (strcmp(mode, "answers") == 0) {
    LoadSnapshot(&snapshot);
    Round(&snapshot, g_answers);
    PrintAnswers();
    return 0;
  }
  if (strcmp(mode, "native-answers") == 0) {
    NativeRound(g_answers);
    PrintAnswers();
    return 0;
  }
  if (strcmp(mode, "native") == 0) {
    for (int i = 0; i < 3; ++i) NativeRound(g_answers);
    enum { kBatches = 11, kPerBatch = 50 };
    long long round[kBatches];
    for (int b = 0; b < kBatches; ++b) {
      const long long t = Now();
      for (int i = 0; i < kPerBatch; ++i) NativeRound(g_answers);
      round[b] = (Now() - t) / kPerBatch;
    }
    printf("warm-round %lld\n", Median(round, kBatches));
    return 0;
  }
  if (strcmp(mode, "tcp") == 0 && argc > 2) {
    if (!OpenOwnConnections(atoi(argv[2]))) {
      perror("own connections");
      return 1;
    }
    char ip[32];
    TcpLocalIp(ip);
    enum { kBatches = 11, kPerBatch = 20 };
    long long times[kBatches];
    for (int b = 0; b < kBatches; ++b) {
      const long long t = Now();
      for (int i = 0; i < kPerBatch; ++i) TcpLocalIp(ip);
      times[b] = (Now() - t) / kPerBatch;
    }
    printf("tcp-ip %lld\ntcp-answer %s\n", Median(times, kBatches), ip);
    return 0;
  }
  const long long start = Now();
  if (strcmp(mode, "snapshot") == 0) {
    LoadSnapshot(&snapshot);
    printf("snapshot %lld\n", Now() - start);
  } else if (strcmp(mode, "first") == 0) {
    LoadSnapshot(&snapshot);
    Round(&snapshot, g_answers);
    printf("first %lld\n", Now() - start);
  } else if (strcmp(mode, "licence") == 0) {
    LoadSnapshot(&snapshot);
    MachineCode(&snapshot, (unsigned char*)g_answers[0]);
    printf("licence %lld\n", Now() - start);
  } else if (strcmp(mode, "licence-fact") == 0) {
    /* Only what the machine code reads: the BIOS serial's sources, then the disk serial's. */
    ReadLine("/sys/class/dmi/id/product_serial", snapshot.biosSerial, sizeof snapshot.biosSerial);
    LoadDiskSerial(snapshot.diskSerial);
    MachineCode(&snapshot, (unsigned char*)g_answers[0]);
    printf("licence-fact %lld\n", Now() - start);
  } else if (strcmp(mode, "round") == 0) {
    LoadSnapshot(&snapshot);
    for (int i = 0; i < 3; ++i) Round(&snapshot, g_answers);
    enum { kBatches = 11, kPerBatch = 50 };
    long long round[kBatches], vornel[kBatches], hardware[kBatches];
    for (int b = 0; b < kBatches; ++b) {
      long long t = Now();
      for (int i = 0; i < kPerBatch; ++i) Round(&snapshot, g_answers);
      round[b] = (Now() - t) / kPerBatch;
      t = Now();
      for (int i = 0; i < kPerBatch; ++i) Summary(&snapshot, g_answers[0]);
      vornel[b] = (Now() - t) / kPerBatch;
      t = Now();
      for (int i = 0; i < kPerBatch; ++i) {
        Summary(&snapshot, g_answers[12]);
        HddInfo(&snapshot, g_answers[13]);
        MacList(&snapshot, g_answers[13]);
      }
      hardware[b] = (Now() - t) / kPerBatch;
    }
    printf("warm-round %lld\nwarm-vornel %lld\nwarm-hardware %lld\n", Median(round, kBatches),
           Median(vornel, kBatches), Median(hardware, kBatches));
  } else {
    fprintf(stderr, "unknown mode %s\n", mode);
    return 2;
  }
  return 0;
}
