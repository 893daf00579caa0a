/* The TCP series' connections, made alike by the library's program and the floor: N
 * connections on 127.0.0.1 whose both ends are this process's (a listener, N connects and N
 * accepts: 2N + 1 sockets, kept open until the process ends), with the descriptor limit
 * raised to its hard limit for them. 0 when they could not be made. */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>

static int OpenOwnConnections(int count) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0 || bind(listener, (struct sockaddr*)&address, sizeof address) != 0 ||
      listen(listener, count + 1) != 0 || getsockname(listener, (struct sockaddr*)&address, &length) != 0)
    return 0;
  for (int i = 0; i < count; ++i) {
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0 || connect(client, (struct sockaddr*)&address, sizeof address) != 0) return 0;
    if (accept4(listener, NULL, NULL, SOCK_CLOEXEC) < 0) return 0;
  }
  return 1;
}
