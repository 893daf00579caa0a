/* What loading libvornel.so costs a C host, measured from outside: each run is a fresh process
 * that times dlopen (RTLD_NOW) plus the first call of an export that needs no snapshot
 * (DLL_VN_GetGUID), and the growth of its resident set. The same is measured, run for run, on
 * an empty C library with one function of the same shape, and the report gives both and their
 * difference.
 *
 *   vornel_load_bench [RUNS] [LIBRARY EXPORT] [EMPTY-LIBRARY EMPTY-EXPORT]
 *
 * The defaults are the build's own libvornel.so and empty library. Prints medians and the
 * 10th and 90th percentiles in milliseconds, and the resident growth in kilobytes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

typedef int32_t (*TextExport)(char*, int32_t);

struct Sample {
  double milliseconds;
  double residentKilobytes;
};

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* Resident pages of this process, from /proc/self/statm, in kilobytes. */
static double ResidentKilobytes(void) {
  FILE* f = fopen("/proc/self/statm", "r");
  long size = 0;
  long resident = 0;
  if (f == NULL) return 0;
  if (fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
  fclose(f);
  return (double)resident * (double)sysconf(_SC_PAGESIZE) / 1024.0;
}

/* The child's side: one load and one call; the sample goes back through the pipe. */
static int MeasureOnce(const char* path, const char* name, int out) {
  struct Sample sample;
  char buffer[64];
  const double residentBefore = ResidentKilobytes();
  const double start = Now();
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  TextExport call = library != NULL ? (TextExport)dlsym(library, name) : NULL;
  if (call == NULL || call(buffer, (int32_t)sizeof buffer) <= 0) return 1;
  sample.milliseconds = Now() - start;
  sample.residentKilobytes = ResidentKilobytes() - residentBefore;
  return write(out, &sample, sizeof sample) == (ssize_t)sizeof sample ? 0 : 1;
}

/* One run in a fresh process: the child execs this program in its measuring mode, so it starts
 * with nothing loaded but what a C program starts with. */
static int Run(const char* self, const char* path, const char* name, struct Sample* sample) {
  int ends[2];
  char fd[16];
  pid_t child;
  int status = 0;
  ssize_t got;
  if (pipe(ends) != 0) return 0;
  snprintf(fd, sizeof fd, "%d", ends[1]);
  child = fork();
  if (child == 0) {
    close(ends[0]);
    execl(self, self, "--measure", path, name, fd, (char*)NULL);
    _exit(127);
  }
  close(ends[1]);
  got = read(ends[0], sample, sizeof *sample);
  close(ends[0]);
  waitpid(child, &status, 0);
  return child > 0 && got == (ssize_t)sizeof *sample && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

static int Ascending(const void* a, const void* b) {
  const double x = *(const double*)a;
  const double y = *(const double*)b;
  return (x > y) - (x < y);
}

static double Percentile(double* values, int count, int percent) {
  qsort(values, (size_t)count, sizeof *values, Ascending);
  return values[(count - 1) * percent / 100];
}

struct Series {
  const char* path;
  const char* name;
  double* milliseconds;
  double* resident;
};

static void Report(const char* label, struct Series* s, int runs) {
  const double rss = Percentile(s->resident, runs, 50);
  printf("%-14s median %.3f ms  (p10 %.3f, p90 %.3f)  resident +%.0f kB  %s\n", label,
         Percentile(s->milliseconds, runs, 50), Percentile(s->milliseconds, runs, 10),
         Percentile(s->milliseconds, runs, 90), rss, s->path);
}

int main(int argc, char** argv) {
  int runs = 200;
  struct Series series[2] = {{VORNEL_SHARED_LIBRARY, "DLL_VN_GetGUID", NULL, NULL},
                             {VORNEL_EMPTY_LIBRARY, "vornel_bench_empty", NULL, NULL}};
  double difference;
  double* differences;
  int i;
  int k;
  if (argc == 5 && strcmp(argv[1], "--measure") == 0) return MeasureOnce(argv[2], argv[3], atoi(argv[4]));
  if (argc > 1) runs = atoi(argv[1]);
  if (argc > 3) {
    series[0].path = argv[2];
    series[0].name = argv[3];
  }
  if (argc > 5) {
    series[1].path = argv[4];
    series[1].name = argv[5];
  }
  if (runs < 1) {
    fprintf(stderr, "usage: vornel_load_bench [RUNS] [LIBRARY EXPORT] [EMPTY-LIBRARY EMPTY-EXPORT]\n");
    return 2;
  }
  differences = calloc((size_t)runs, sizeof *differences);
  for (k = 0; k < 2; ++k) {
    series[k].milliseconds = calloc((size_t)runs, sizeof(double));
    series[k].resident = calloc((size_t)runs, sizeof(double));
  }
  /* The two alternate, so a change in the machine's load touches both alike. */
  for (i = 0; i < runs; ++i) {
    for (k = 0; k < 2; ++k) {
      struct Sample sample;
      if (!Run(argv[0], series[k].path, series[k].name, &sample)) {
        fprintf(stderr, "vornel_load_bench: %s: cannot load it or call %s\n", series[k].path, series[k].name);
        return 1;
      }
      series[k].milliseconds[i] = sample.milliseconds;
      series[k].resident[i] = sample.residentKilobytes;
    }
    differences[i] = series[0].milliseconds[i] - series[1].milliseconds[i];
  }
  printf("dlopen + first %s, %d fresh processes each:\n", series[0].name, runs);
  Report("library", &series[0], runs);
  Report("empty library", &series[1], runs);
  difference = Percentile(differences, runs, 50);
  printf("%-14s median %.3f ms more than the empty library\n", "difference", difference);
  return 0;
}
