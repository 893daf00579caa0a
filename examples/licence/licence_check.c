/* A licence check bound to the machine: `enrol FILE` stores this machine's machine code in
 * FILE, in hexadecimal; `verify FILE` answers whether this is the machine the licence was
 * enrolled on (exit 0) or not (exit 1).
 *
 * The machine code is 0 to 16 raw bytes: the check compares its length and bytes, never C
 * strings. About one machine in 256 has an empty code, which every such machine shares; there
 * the licence is bound to the hardware summary instead (the line's first word says which).
 * A real licence manager would also sign the file; this one only shows the binding.
 *
 *   licence_check enrol|verify FILE */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vornel/vornel.h>

typedef int32_t(VORNEL_CALL* TextExport)(char*, int32_t);

/* The whole answer of `call` in a buffer of its own, *length bytes (the buffer has one more,
 * a zero). The answer can grow between two calls, so it asks again until it fits. */
static unsigned char* ReadAnswer(TextExport call, int32_t* length) {
  int32_t size = 64;
  for (;;) {
    unsigned char* buffer = calloc((size_t)size, 1);
    if (buffer == NULL) return NULL;
    *length = call((char*)buffer, size);
    if (*length >= 0 && *length < size) return buffer;
    free(buffer);
    if (*length < 0 || *length > INT32_MAX - 1) return NULL;
    size = *length + 1;
  }
}

static void ToHex(const unsigned char* bytes, int32_t length, char* hex) {
  static const char digits[] = "0123456789ABCDEF";
  int32_t i;
  for (i = 0; i < length; ++i) {
    hex[2 * i] = digits[bytes[i] >> 4];
    hex[2 * i + 1] = digits[bytes[i] & 15];
  }
  hex[2 * length] = '\0';
}

/* This machine's binding: "machine-code HEX", or "summary HEX" when its machine code is empty.
 * The caller frees it. */
static char* Binding(void) {
  int32_t length = 0;
  const char* kind = "machine-code";
  unsigned char* answer = ReadAnswer(DLL_VN_GetMachineCode, &length);
  char* line;
  if (answer == NULL) return NULL;
  if (length == 0) {
    free(answer);
    kind = "summary";
    answer = ReadAnswer(DLL_VN_GetVornel, &length);
    if (answer == NULL) return NULL;
  }
  line = malloc(strlen(kind) + 1 + 2 * (size_t)length + 1);
  if (line != NULL) {
    strcpy(line, kind);
    strcat(line, " ");
    ToHex(answer, length, line + strlen(line));
  }
  free(answer);
  return line;
}

int main(int argc, char** argv) {
  char* binding;
  FILE* file;
  if (argc != 3 || (strcmp(argv[1], "enrol") != 0 && strcmp(argv[1], "verify") != 0)) {
    fprintf(stderr, "usage: licence_check enrol|verify FILE\n");
    return 2;
  }
  binding = Binding();
  if (binding == NULL) {
    fprintf(stderr, "licence_check: out of memory\n");
    return 2;
  }
  if (strcmp(argv[1], "enrol") == 0) {
    file = fopen(argv[2], "w");
    if (file == NULL || fprintf(file, "%s\n", binding) < 0 || fclose(file) != 0) {
      fprintf(stderr, "licence_check: cannot write %s\n", argv[2]);
      free(binding);
      return 2;
    }
    printf("enrolled: %s\n", binding);
    free(binding);
    return 0;
  } else {
    /* The stored line, compared whole: same kind, same length, same bytes. */
    char stored[8192];
    size_t used;
    int same;
    file = fopen(argv[2], "r");
    if (file == NULL) {
      fprintf(stderr, "licence_check: cannot read %s\n", argv[2]);
      free(binding);
      return 2;
    }
    used = fread(stored, 1, sizeof stored - 1, file);
    fclose(file);
    stored[used] = '\0';
    if (used > 0 && stored[used - 1] == '\n') stored[used - 1] = '\0';
    same = strcmp(stored, binding) == 0;
    printf("%s\n", same ? "licensed: this is the enrolled machine" : "not licensed: another machine");
    free(binding);
    return same ? 0 : 1;
  }
}
