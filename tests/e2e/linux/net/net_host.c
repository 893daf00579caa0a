/* A host program for the network exports of libvornel.so, loaded by path as a host does:
 *
 *   net_host LIBRARY mac FLAGS          prints DLL_VN_GetMACInfo for the flag word
 *   net_host LIBRARY id                 prints DLL_VN_GetMACAddressNetBios
 *   net_host LIBRARY ip                 prints DLL_VN_GetLocalIP
 *   net_host LIBRARY tcp-ip SERVER CLIENT
 *       opens a TCP connection from CLIENT to a listener on SERVER (both addresses of this
 *       machine), closes the listener and the accepted end, so the only TCP socket this
 *       process holds is the client's, then prints DLL_VN_GetLocalIP from the same process.
 *
 * Each prints the text on one line and exits 0, or names what failed and exits 1. */
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "vornel/vornel.h"

typedef int32_t (*TextFunction)(char*, int32_t);
typedef int32_t (*MacFunction)(char*, int32_t, uint32_t);

static int Fail(const char* what) {
  fprintf(stderr, "net_host: %s\n", what);
  return 1;
}

static int PrintText(int32_t length, const char* buffer) {
  if (length < 0 || length >= 4096) return Fail("unexpected length");
  printf("%.*s\n", (int)length, buffer);
  return 0;
}

static int Bound(const char* address, struct sockaddr_in* where) {
  memset(where, 0, sizeof *where);
  where->sin_family = AF_INET;
  if (inet_pton(AF_INET, address, &where->sin_addr) != 1) return -1;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  if (bind(fd, (struct sockaddr*)where, sizeof *where) != 0) {
    close(fd);
    return -1;
  }
  socklen_t length = sizeof *where;
  getsockname(fd, (struct sockaddr*)where, &length);
  return fd;
}

/* The client end of a connection SERVER <- CLIENT; the listener and the accepted socket are
 * closed before the call. */
static int OpenClient(const char* server, const char* client) {
  struct sockaddr_in listenAt, clientAt;
  const int listener = Bound(server, &listenAt);
  if (listener < 0 || listen(listener, 1) != 0) return -1;
  const int fd = Bound(client, &clientAt);
  if (fd < 0 || connect(fd, (struct sockaddr*)&listenAt, sizeof listenAt) != 0) return -1;
  const int accepted = accept(listener, NULL, NULL);
  if (accepted < 0) return -1;
  close(accepted);
  close(listener);
  return fd;
}

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: net_host LIBRARY mac FLAGS | id | ip | tcp-ip SERVER CLIENT");
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) return Fail(dlerror());
  char buffer[4096];
  const char* mode = argv[2];
  if (strcmp(mode, "mac") == 0 && argc == 4) {
    MacFunction mac = (MacFunction)dlsym(library, "DLL_VN_GetMACInfo");
    if (mac == NULL) return Fail("no DLL_VN_GetMACInfo");
    return PrintText(mac(buffer, sizeof buffer, (uint32_t)strtoul(argv[3], NULL, 0)), buffer);
  }
  if (strcmp(mode, "id") == 0) {
    TextFunction id = (TextFunction)dlsym(library, "DLL_VN_GetMACAddressNetBios");
    if (id == NULL) return Fail("no DLL_VN_GetMACAddressNetBios");
    return PrintText(id(buffer, sizeof buffer), buffer);
  }
  TextFunction ip = (TextFunction)dlsym(library, "DLL_VN_GetLocalIP");
  if (ip == NULL) return Fail("no DLL_VN_GetLocalIP");
  if (strcmp(mode, "ip") == 0) return PrintText(ip(buffer, sizeof buffer), buffer);
  if (strcmp(mode, "tcp-ip") == 0 && argc == 5) {
    const int client = OpenClient(argv[3], argv[4]);
    if (client < 0) return Fail("cannot open the connection");
    const int status = PrintText(ip(buffer, sizeof buffer), buffer);
    close(client);
    return status;
  }
  return Fail("unknown mode");
}
