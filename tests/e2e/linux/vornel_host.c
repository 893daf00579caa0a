/* A host program for libvornel.so: loads the library by path as any host would, resolves the
 * eighteen names, and checks the transfer rule and the system identity facts against what it
 * reads from the machine itself (host name, CPUID, processor count, firmware date).
 *
 *   vornel_host LIBRARY [--computer-name NAME] [--bios-date MM/DD/YYYY]
 *   vornel_host LIBRARY --answers-under-locale LOCALE
 *
 * The options state what the test arranged (a host name or firmware date set in a namespace
 * of its own); without them the host derives its expectations from the machine. The second
 * form sets the locale ("C" or a name) before its first call, as a host may, and prints the
 * bytes of every export's answer (the GUID's aside, which is new at every call), so that runs
 * under different locales can be compared. */
#include <cpuid.h>
#include <dlfcn.h>
#include <ctype.h>
#include <limits.h>
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "vornel/vornel.h"

/* Opens the library into g_library, looks its entry points up by name through Find, and compares
   their answers with values worked out from CPUID, sysfs and the host name. A failed CHECK adds to
   g_failures and lets the run continue; main turns the count into the exit status. CheckExports
   has to come first: later code calls the pointers from Find without testing them for null, so
   main goes on only while no failure is counted. TextOf fetches a whole answer for comparing
   content, and CheckTransfer then tries a known text against many buffer sizes. */
typedef int32_t (*TextFunction)(char*, int32_t);
typedef int32_t (*MacFunction)(char*, int32_t, uint32_t);
typedef HardwareTextLengths (*HardwareFunction)(char*, char*, char*);

static int g_failures = 0;
/* The answer expected when the machine gives no CPU brand or no usable firmware date. */
static const char kPlaceholder[] = "LimitsOfAuthority";

/* The do/while makes this one statement, so it can be the body of an unbraced for or if. It does
   not leave the caller: code that depends on the condition has to test it again, as CheckTransfer
   and CheckGuids do. The message arguments are evaluated only on failure. */
#define CHECK(condition, ...)                              \
  do {                                                     \
    if (!(condition)) {                                    \
      ++g_failures;                                        \
      fprintf(stderr, "FAIL %s:%d: ", __FILE__, __LINE__); \
      fprintf(stderr, __VA_ARGS__);                        \
      fputc('\n', stderr);                                 \
    }                                                      \
  } while (0)

/* CheckExports walks this table with a literal 18, so a change to the number of names has to be
   made there too. */
static const char* const kNames[18] = {
    "DLL_VN_GetVornel",      "DLL_VN_C_GetVornel",  "DLL_VN_GetHDDInfo",      "DLL_VN_C_GetHDDInfo",
    "DLL_VN_GetMACInfo",     "DLL_VN_C_GetMACInfo", "DLL_VN_GetCPUSerial",    "DLL_VN_C_GetCPUSerial",
    "DLL_VN_GetLocalIP",     "DLL_VN_C_GetLocalIP", "DLL_VN_GetBIOSSerial",   "DLL_VN_GetMACAddressNetBios",
    "DLL_VN_GetBiosDate",    "DLL_VN_GetCpuBrand",  "DLL_VN_GetComputerName", "DLL_VN_GetGUID",
    "DLL_VN_GetMachineCode", "DLL_VN_GetHardware",
};

/* Set once by main before the first lookup. Pointers from Find are valid only until main closes
   the library. */
static void* g_library;

/* Returns null for a missing name after counting the failure. */
static void* Find(const char* name) {
  void* entry = dlsym(g_library, name);
  CHECK(entry != NULL, "%s is not exported", name);
  return entry;
}

/* The whole text of a text export, from a size query and a call with room for the terminator. */
static char* TextOf(TextFunction function) {
  const int32_t length = function(NULL, 0);
  if (length < 0) return NULL;
  /* The extra byte is for the terminator: a 17-byte answer gets 18 zeroed bytes, and the second
     call is told 18. The caller frees the result; null means a negative length or no memory. */
  char* text = calloc((size_t)length + 1, 1);
  if (text == NULL) return NULL;
  const int32_t again = function(text, length + 1);
  CHECK(again == length, "length changed between calls: %d then %d", length, again);
  return text;
}

/* Passing null to %s is undefined, so failure messages go through this. */
static const char* Shown(const char* text) { return text != NULL ? text : "(none)"; }

/* ---- what the host reads itself ---- */

static void Cpuid(uint32_t leaf, uint32_t regs[4]) {
  unsigned int a = 0, b = 0, c = 0, d = 0;
  /* Subleaf 0 is set explicitly because some leaves read ECX as an input. The leaf is not checked
     against the processor's maximum; CheckCpuBrand does that itself for the extended leaves. */
  __cpuid_count(leaf, 0, a, b, c, d);
  regs[0] = a;
  regs[1] = b;
  regs[2] = c;
  regs[3] = d;
}

/* Online processors from the kernel's list ("0-7", "0,2-5"). */
static long OnlineProcessors(void) {
  FILE* file = fopen("/sys/devices/system/cpu/online", "r");
  char list[4096] = {0};
  /* A missing or empty list falls back to the C library's count. fgets runs only when the file
     opened. */
  if (file == NULL || fgets(list, sizeof list, file) == NULL) {
    if (file != NULL) fclose(file);
    return sysconf(_SC_NPROCESSORS_ONLN);
  }
  fclose(file);
  long count = 0;
  /* For "0,2-5" the pieces are "0", which adds 1, and "2-5", which adds 5 - 2 + 1 = 4, giving 5
     processors. */
  for (char* range = strtok(list, ",\n"); range != NULL; range = strtok(NULL, ",\n")) {
    long first = 0, last = 0;
    /* The range form has to be tried first, since the single-number form would also accept "2-5"
       and count it as one processor. */
    if (sscanf(range, "%ld-%ld", &first, &last) == 2) {
      count += last - first + 1;
    } else if (sscanf(range, "%ld", &first) == 1) {
      count += 1;
    }
  }
  return count;
}

/* Keeps the host name up to its first dot, at most 15 bytes, and upper-cases ASCII letters only,
   whatever the locale. "build-host-number7.example" becomes "BUILD-HOST-NUMB". The target needs 16
   bytes. */
static void DeriveComputerName(const char* host, char* name) {
  size_t n = 0;
  while (host[n] != '\0' && host[n] != '.' && n < 15) {
    char c = host[n];
    name[n] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
    ++n;
  }
  name[n] = '\0';
}

/* Trims every character of "0+. " from the end, then from the start. */
static void TrimReleaseDate(char* date) {
  size_t end = strlen(date);
  while (end > 0 && strchr("0+. ", date[end - 1]) != NULL) --end;
  date[end] = '\0';
  /* strchr also finds the terminator of its set, so without the test for '\0' this loop would run
     past the end of an all-trimmed string. */
  size_t start = 0;
  while (date[start] != '\0' && strchr("0+. ", date[start]) != NULL) ++start;
  /* Source and target overlap, hence memmove; the added 1 carries the terminator along. */
  memmove(date, date + start, strlen(date + start) + 1);
}

/* ---- the checks ---- */

static void CheckExports(void) {
  for (int i = 0; i < 18; ++i) Find(kNames[i]);
  static const char* const kAliases[5][2] = {
      {"DLL_VN_GetVornel", "DLL_VN_C_GetVornel"},   {"DLL_VN_GetHDDInfo", "DLL_VN_C_GetHDDInfo"},
      {"DLL_VN_GetMACInfo", "DLL_VN_C_GetMACInfo"}, {"DLL_VN_GetCPUSerial", "DLL_VN_C_GetCPUSerial"},
      {"DLL_VN_GetLocalIP", "DLL_VN_C_GetLocalIP"},
  };
  /* If both names of a pair are missing, the two nulls compare equal and add no failure here; the
     loop above has already counted them. */
  for (int i = 0; i < 5; ++i) {
    CHECK(dlsym(g_library, kAliases[i][0]) == dlsym(g_library, kAliases[i][1]), "%s is not the same entry as %s",
          kAliases[i][1], kAliases[i][0]);
  }
}

/* The transfer rule on a real result whose text does not change between calls. */
static void CheckTransfer(const char* name, TextFunction function, const char* expected) {
  /* The guard byte is neither zero nor ASCII text, so an untouched byte can be told from a cleared
     or copied one. */
  enum { kRoom = 128, kGuard = 0xA5, kCases = 9 };
  const int32_t length = (int32_t)strlen(expected);
  /* The length test below limits the text to 119 bytes, so the largest size passed is 127 and at
     least 17 guard bytes remain behind it to show an overrun. */
  unsigned char buffer[kRoom + 16];
  CHECK(length > 0 && length + 8 < kRoom, "%s: unusable length %d", name, length);
  /* CHECK only counts, so the test is repeated to stop before an unfit length reaches the table
     and the buffer. */
  if (!(length > 0 && length + 8 < kRoom)) return;

  CHECK(function(NULL, 0) == length, "%s: size query", name);
  CHECK(function(NULL, 50) == length, "%s: null buffer with a size", name);

  /* For a 15-byte text, size 7 expects 7 bytes and no zero, size 15 the text alone, size 16 the
     text and one zero, and size 23 the text and eight zeros. A one-byte text still works: the half
     and length - 1 rows then become size 0. */
  const struct {
    int32_t size;
    int32_t copied; /* bytes of the text expected in the buffer */
    int32_t zeroed; /* zero bytes expected after them */
  } cases[kCases] = {
      {0, 0, 0},  /* size 0: nothing written */
      {-1, 0, 0}, /* negative size: nothing written */
      {-1000, 0, 0},
      {1, 1, 0}, /* smaller: first bytes, no terminator */
      {length / 2, length / 2, 0},
      {length - 1, length - 1, 0},
      {length, length, 0},     /* exact: the text, no terminator */
      {length + 1, length, 1}, /* length + 1: the text and one zero */
      {length + 8, length, 8}, /* larger: zeros up to the size */
  };
  for (size_t c = 0; c < kCases; ++c) {
    /* Refilled for each case so that bytes left by the previous size cannot pass for new ones. */
    memset(buffer, kGuard, sizeof buffer);
    const int32_t returned = function((char*)buffer, cases[c].size);
    /* The full length is expected whatever the size, which is how a caller with a short buffer
       learns how much room it needs. */
    CHECK(returned == length, "%s size %d: returned %d, not %d", name, cases[c].size, returned, length);
    CHECK(memcmp(buffer, expected, (size_t)cases[c].copied) == 0, "%s size %d: text not copied", name, cases[c].size);
    for (int32_t i = cases[c].copied; i < cases[c].copied + cases[c].zeroed; ++i) {
      CHECK(buffer[i] == 0, "%s size %d: byte %d not cleared", name, cases[c].size, i);
    }
    /* Everything after the expected text and zeros must still hold the guard. For zero and
       negative sizes that is the whole buffer. One stray byte is reported per case, not each of
       them. */
    for (size_t i = (size_t)(cases[c].copied + cases[c].zeroed); i < sizeof buffer; ++i) {
      if (buffer[i] != kGuard) {
        CHECK(0, "%s size %d: byte %zu written past the buffer", name, cases[c].size, i);
        break;
      }
    }
  }
}

static void CheckComputerName(const char* expectedOption) {
  /* Zeroed and passed one byte short, so the name is terminated even when gethostname cuts it. */
  char host[HOST_NAME_MAX + 1] = {0};
  char expected[16];
  CHECK(gethostname(host, sizeof host - 1) == 0, "gethostname failed");
  DeriveComputerName(host, expected);
  /* This tests the arrangement, not the library: it shows that the host name the test set is
     really in force in this process. */
  if (expectedOption != NULL) {
    CHECK(strcmp(expected, expectedOption) == 0, "host name %s: derived %s, the test expected %s", host, expected,
          expectedOption);
  }
  TextFunction function = (TextFunction)Find("DLL_VN_GetComputerName");
  char* name = TextOf(function);
  CHECK(name != NULL && strcmp(name, expected) == 0, "computer name %s, expected %s (host %s)", Shown(name), expected,
        host);
  /* Run only on a matching name; otherwise one wrong answer would be reported again for nearly
     every buffer size. */
  if (name != NULL && strcmp(name, expected) == 0) CheckTransfer("DLL_VN_GetComputerName", function, expected);
  free(name);
}

/* Accepts two forms. The native one is leaf 1 EAX, leaf 3 EDX and leaf 3 ECX joined by dashes, 26
   characters; the other is leaf 1 EDX followed directly by leaf 1 EAX, 16 characters. With EAX
   000906EA and EDX BFEBFBFF the second reads "BFEBFBFF000906EA". */
static void CheckCpuSerial(void) {
  uint32_t leaf1[4], leaf3[4];
  Cpuid(1, leaf1);
  Cpuid(3, leaf3);
  char native[32], fromWmi[32];
  snprintf(native, sizeof native, "%08X-%08X-%08X", leaf1[0], leaf3[3], leaf3[2]);
  snprintf(fromWmi, sizeof fromWmi, "%08X%08X", leaf1[3], leaf1[0]);
  TextFunction function = (TextFunction)Find("DLL_VN_GetCPUSerial");
  char* serial = TextOf(function);
  const int isNative = serial != NULL && strcmp(serial, native) == 0;
  CHECK(isNative || (serial != NULL && strcmp(serial, fromWmi) == 0), "CPU serial %s, expected %s (or %s from WMI)",
        Shown(serial), native, fromWmi);
  /* The transfer cases need the exact text, so they use whichever form the library gave. */
  CheckTransfer("DLL_VN_GetCPUSerial", function, isNative ? native : fromWmi);
  CheckTransfer("DLL_VN_C_GetCPUSerial", (TextFunction)Find("DLL_VN_C_GetCPUSerial"), isNative ? native : fromWmi);
  free(serial);
}

static void CheckCpuBrand(void) {
  uint32_t regs[4];
  char brand[64] = {0};
  Cpuid(0x80000000u, regs);
  /* Leaf 0x80000000 returns the highest extended leaf; the brand is read only if all three of its
     leaves exist, otherwise it stays empty. */
  if (regs[0] >= 0x80000004u) {
    for (uint32_t leaf = 0; leaf < 3; ++leaf) {
      Cpuid(0x80000002u + leaf, regs);
      /* Each leaf yields 16 bytes in the order EAX, EBX, ECX, EDX, at offsets 0, 16 and 32. The 48
         bytes leave 16 zeros in the array, so the brand is always terminated. */
      memcpy(brand + leaf * 16, regs, 16);
    }
  }
  char expected[96];
  const long processors = OnlineProcessors();
  if (brand[0] == '\0') {
    snprintf(expected, sizeof expected, "%s", kPlaceholder);
  } else if (processors > 1) {
    /* With 8 processors online the brand is followed by "*8"; a single processor adds no suffix. */
    snprintf(expected, sizeof expected, "%s*%ld", brand, processors);
  } else {
    snprintf(expected, sizeof expected, "%s", brand);
  }
  char* text = TextOf((TextFunction)Find("DLL_VN_GetCpuBrand"));
  /* The bare brand is accepted too, but only when there is one; without that condition an empty
     answer would pass where the placeholder is due. */
  CHECK(text != NULL && (strcmp(text, expected) == 0 || (brand[0] != '\0' && strcmp(text, brand) == 0)),
        "CPU brand \"%s\", expected \"%s\" (or \"%s\" from WMI)", Shown(text), expected, brand);
  free(text);
}

/* Lower-case digits are refused, so a GUID in lower case fails the shape test. */
static int IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

static void CheckGuids(void) {
  enum { kCount = 64 };
  TextFunction function = (TextFunction)Find("DLL_VN_GetGUID");
  static char seen[kCount][39];
  for (int i = 0; i < kCount; ++i) {
    char buffer[64];
    /* A non-zero fill, so that zeros at 38 and 63 can only come from the call. */
    memset(buffer, 0x5A, sizeof buffer);
    const int32_t length = function(buffer, (int32_t)sizeof buffer);
    CHECK(length == 38, "GUID length %d", length);
    /* The checks below use fixed offsets that make sense only for 38 characters. */
    if (length != 38) return;
    CHECK(buffer[38] == 0 && buffer[63] == 0, "GUID buffer not cleared to its size");
    int shaped = buffer[0] == '{' && buffer[37] == '}';
    for (int p = 1; p < 37; ++p) {
      /* The digit groups lie at 1-8, 10-13, 15-18, 20-23 and 25-36, with dashes between them and
         braces at 0 and 37. */
      shaped = shaped && ((p == 9 || p == 14 || p == 19 || p == 24) ? buffer[p] == '-' : IsHex(buffer[p]));
    }
    CHECK(shaped, "GUID %.38s is not {8-4-4-4-12} upper-case hex", buffer);
    /* Offset 15 starts the third group, whose first digit is the version; offset 20 starts the
       fourth, where variant bits 10 allow only 8, 9, A or B. */
    CHECK(buffer[15] == '4', "GUID %.38s is not version 4", buffer);
    CHECK(strchr("89AB", buffer[20]) != NULL, "GUID %.38s has not the RFC 4122 variant", buffer);
    memcpy(seen[i], buffer, 39);
    /* Each GUID is compared with all earlier ones, 2016 comparisons for 64 calls. */
    for (int j = 0; j < i; ++j) CHECK(strcmp(seen[i], seen[j]) != 0, "GUID %s came twice", seen[i]);
  }
  CHECK(function(NULL, 0) == 38, "GUID size query");
}

static void CheckBiosDate(const char* expectedOption) {
  char raw[64] = {0};
  FILE* file = fopen("/sys/class/dmi/id/bios_date", "r");
  /* False for a missing, unreadable or empty file; raw then stays an empty string and the
     placeholder is expected. */
  const int present = file != NULL && fgets(raw, sizeof raw, file) != NULL;
  if (file != NULL) fclose(file);
  raw[strcspn(raw, "\r\n")] = '\0';
  if (expectedOption != NULL) {
    CHECK(present && strcmp(raw, expectedOption) == 0, "firmware date file holds \"%s\", the test wrote \"%s\"", raw,
          expectedOption);
  }

  char registryForm[64], wmiForm[64];
  unsigned month = 0, day = 0, year = 0;
  char extra = 0;
  /* The trailing %c must find nothing: three conversions mean the date ended after the year, four
     that something followed. "3/15/2024" has nine characters and so leads to the placeholder. */
  if (present && strlen(raw) == 10 && sscanf(raw, "%2u/%2u/%4u%c", &month, &day, &year, &extra) == 3) {
    /* The registry keeps MM/DD/YY; the library widens the year again: 80 and below are 20xx. */
    const unsigned yy = year % 100;
    /* A year of 2024 gives 24 and is written back as 2024; 1999 gives 99 and becomes 1999. */
    snprintf(registryForm, sizeof registryForm, "%02u/%02u/%s%02u", month, day, yy <= 80 ? "20" : "19", yy);
    snprintf(wmiForm, sizeof wmiForm, "%04u%02u%02u000000.000000+000", year, month, day);
    /* Trimming can eat into the day. 03/15/2024 ends as "20240315", but 03/20/2024 as "2024032",
       because the zero of the day is trimmed with those of the time. */
    TrimReleaseDate(wmiForm);
  } else {
    snprintf(registryForm, sizeof registryForm, "%s", kPlaceholder);
    snprintf(wmiForm, sizeof wmiForm, "%s", kPlaceholder);
  }
  char* date = TextOf((TextFunction)Find("DLL_VN_GetBiosDate"));
  CHECK(date != NULL && (strcmp(date, registryForm) == 0 || strcmp(date, wmiForm) == 0),
        "BIOS date \"%s\", expected \"%s\" (or \"%s\" from WMI); the firmware says \"%s\"", Shown(date), registryForm,
        wmiForm, present ? raw : "(no file)");
  free(date);
}

/* Every entry point answers its size query without writing, and the record call with null
 * pointers answers lengths only. */
static void CheckEveryEntryAnswers(void) {
  static const char* const kTextNames[] = {
      "DLL_VN_GetVornel",     "DLL_VN_GetHDDInfo",           "DLL_VN_GetLocalIP",
      "DLL_VN_GetBIOSSerial", "DLL_VN_GetMACAddressNetBios", "DLL_VN_GetMachineCode"};
  for (size_t i = 0; i < sizeof kTextNames / sizeof kTextNames[0]; ++i) {
    TextFunction function = (TextFunction)Find(kTextNames[i]);
    char guard[8];
    memset(guard, 0x33, sizeof guard);
    CHECK(function(NULL, 0) >= 0, "%s size query is negative", kTextNames[i]);
    /* A real pointer with size 0, unlike the null query above, can show a stray write in the guard
       byte. */
    function(guard, 0);
    CHECK(guard[0] == 0x33, "%s wrote with size 0", kTextNames[i]);
  }
  MacFunction mac = (MacFunction)Find("DLL_VN_GetMACInfo");
  CHECK(mac(NULL, 0, ADAPTER_ALL_BUT_ROOT) >= 0, "DLL_VN_GetMACInfo size query is negative");
  HardwareFunction hardware = (HardwareFunction)Find("DLL_VN_GetHardware");
  char summary[4] = "abc";
  /* One usable pointer beside two nulls: the text must stay "abc", so a single null has to stop
     the writing to all three. */
  const HardwareTextLengths lengths = hardware(summary, NULL, NULL);
  CHECK(lengths.summaryLength >= 0 && lengths.hddLength >= 0 && lengths.macLength >= 0,
        "DLL_VN_GetHardware lengths are negative");
  CHECK(strcmp(summary, "abc") == 0, "DLL_VN_GetHardware wrote although a pointer was null");
}

/* ---- answers under a locale ---- */

static void PrintBytes(const char* name, const char* bytes, int32_t length) {
  printf("%s %d ", name, length);
  /* Without the cast a byte above 7F could be sign-extended and print as eight digits instead of
     two. */
  for (int32_t i = 0; i < length; ++i) printf("%02x", (unsigned char)bytes[i]);
  printf("\n");
}

static void PrintTextAnswer(const char* name) {
  char* text = TextOf((TextFunction)Find(name));
  if (text != NULL) PrintBytes(name, text, (int32_t)strlen(text));
  free(text);
}

static int PrintAnswersUnderLocale(const char* locale) {
  /* Set before any entry point is called; CheckExports has only looked the names up. */
  if (setlocale(LC_ALL, locale) == NULL) {
    fprintf(stderr, "the locale %s cannot be set\n", locale);
    return 1;
  }
  /* A Turkish locale is only worth the run when its case rules really differ from ASCII's. */
  if (strncmp(locale, "tr_TR", 5) == 0 && tolower('I') == 'i') {
    fprintf(stderr, "the locale %s lowers 'I' to 'i': not the Turkish rules\n", locale);
    return 1;
  }
  static const char* const kTextNames[] = {
      "DLL_VN_GetVornel",      "DLL_VN_GetHDDInfo",      "DLL_VN_GetCPUSerial",   "DLL_VN_GetLocalIP",
      "DLL_VN_GetBIOSSerial",  "DLL_VN_GetMACAddressNetBios", "DLL_VN_GetBiosDate", "DLL_VN_GetCpuBrand",
      "DLL_VN_GetComputerName", "DLL_VN_GetMachineCode",
  };
  for (size_t i = 0; i < sizeof kTextNames / sizeof kTextNames[0]; ++i) PrintTextAnswer(kTextNames[i]);
  MacFunction mac = (MacFunction)Find("DLL_VN_GetMACInfo");
  static const uint32_t kFlags[] = {0, ADAPTER_ALL_BUT_ROOT, 0xFF};
  for (size_t i = 0; i < sizeof kFlags / sizeof kFlags[0]; ++i) {
    char buffer[VORNEL_HARDWARE_TEXT_MAX + 1] = {0};
    const int32_t length = mac(buffer, (int32_t)sizeof buffer, kFlags[i]);
    char name[64];
    /* The flag word is part of the label, as in "DLL_VN_GetMACInfo:0xFF", so the three answers
       stay apart when runs are compared. */
    snprintf(name, sizeof name, "DLL_VN_GetMACInfo:0x%02X", kFlags[i]);
    /* The returned length is that of the full text and may exceed the buffer, so printing stops at
       the buffer's end. */
    PrintBytes(name, buffer, length < (int32_t)sizeof buffer ? length : (int32_t)sizeof buffer);
  }
  /* The call takes no sizes, so each of the three buffers must have the full maximum. */
  static char summary[VORNEL_HARDWARE_TEXT_MAX], hdd[VORNEL_HARDWARE_TEXT_MAX], macs[VORNEL_HARDWARE_TEXT_MAX];
  const HardwareTextLengths lengths = ((HardwareFunction)Find("DLL_VN_GetHardware"))(summary, hdd, macs);
  PrintBytes("DLL_VN_GetHardware.summary", summary, lengths.summaryLength);
  PrintBytes("DLL_VN_GetHardware.hdd", hdd, lengths.hddLength);
  PrintBytes("DLL_VN_GetHardware.mac", macs, lengths.macLength);
  return g_failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s LIBRARY [--computer-name NAME] [--bios-date MM/DD/YYYY]\n", argv[0]);
    return 2;
  }
  const char* computerName = NULL;
  const char* biosDate = NULL;
  const char* answersLocale = NULL;
  /* Options are read as pairs of name and value; a repeated option keeps its last value. */
  for (int i = 2; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--computer-name") == 0)
      computerName = argv[i + 1];
    else if (strcmp(argv[i], "--bios-date") == 0)
      biosDate = argv[i + 1];
    else if (strcmp(argv[i], "--answers-under-locale") == 0)
      answersLocale = argv[i + 1];
    else {
      fprintf(stderr, "unknown option %s\n", argv[i]);
      /* Status 2 marks a wrong command line, 1 a failed load or check. */
      return 2;
    }
  }
  /* RTLD_NOW makes an unresolved function symbol fail here rather than in the middle of a check.
     RTLD_LOCAL keeps the library's names out of the global scope, so lookups go through the
     handle. */
  g_library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (g_library == NULL) {
    fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  CheckExports();
  /* The locale form replaces the checks below and returns its own status. */
  if (g_failures == 0 && answersLocale != NULL) {
    const int status = PrintAnswersUnderLocale(answersLocale);
    dlclose(g_library);
    return status;
  }
  if (g_failures == 0) {
    CheckComputerName(computerName);
    CheckCpuSerial();
    CheckCpuBrand();
    CheckGuids();
    CheckBiosDate(biosDate);
    CheckEveryEntryAnswers();
  }
  dlclose(g_library);
  if (g_failures != 0) {
    fprintf(stderr, "%d check(s) failed\n", g_failures);
    return 1;
  }
  printf("all checks passed\n");
  return 0;
}
