/* The yardstick for the load benchmark: a C library with one function of an export's shape and
 * nothing else, so dlopen of it costs only what the loader itself costs. */
#include <stdint.h>
#include <string.h>

int32_t vornel_bench_empty(char* buffer, int32_t size) {
  static const char text[] = "{00000000-0000-0000-0000-000000000000}";
  if (buffer != 0 && size > 0) {
    memset(buffer, 0, (size_t)size);
    memcpy(buffer, text, (size_t)size < sizeof text - 1 ? (size_t)size : sizeof text - 1);
  }
  return (int32_t)(sizeof text - 1);
}
