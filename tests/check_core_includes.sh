#!/bin/sh
# The core reaches the operating system only through the platform layer: no core file may
# include an operating-system header.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
pattern='#[[:space:]]*include[[:space:]]*<(windows|winsock2|ws2tcpip|iphlpapi|wbemidl|objbase|oleauto|winioctl|unistd|dlfcn|fcntl|dirent|pthread|cpuid|elf|linux/[^>]*|sys/[^>]*|netinet/[^>]*|arpa/[^>]*|net/[^>]*|ifaddrs)\.h>'
if grep -rnE "$pattern" "$root"/src/api "$root"/src/collector "$root"/src/identity "$root"/src/probes \
     "$root"/src/net "$root"/src/wmi "$root"/src/config "$root"/src/text; then
  echo "an operating-system header is included by core code (above)" >&2
  exit 1
fi
echo "core includes no operating-system header"
