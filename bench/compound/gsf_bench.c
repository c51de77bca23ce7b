/* The same workloads through libgsf, for the benchmark table.
 *   gsf_bench write|read big|small FILE     prints "seconds MB/s" */
#include <gsf/gsf.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Writes or reads one compound file through libgsf with the stream names, sizes and bytes that
   compound_bench.cpp uses, so the figures can be set side by side. Now reads a monotonic clock,
   which changes of the system time don't move; main takes it before the file is opened and again
   after the last object is released. Any failure that is tested returns 1 without printing a
   figure. */
static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int big = strcmp(argv[2], "big") == 0;
  const int storages = big ? 10 : 1, per = big ? 20 : 20000;
  const size_t size = big ? (1u << 20) : 1024;
  unsigned char* data = malloc(size);
  /* Filled before the clock starts, so making the data is not part of the time. */
  for (size_t i = 0; i < size; ++i) data[i] = (unsigned char)((i * 2654435761u) >> 13);
  GError* error = NULL;
  char name[32];
  double total = 0;
  const double start = Now();
  if (strcmp(argv[1], "write") == 0) {
    GsfOutput* file = gsf_output_stdio_new(argv[3], &error);
    if (!file) return 1;
    GsfOutfile* root = gsf_outfile_msole_new(file);
    for (int s = 0; s < storages; ++s) {
      /* With one storage the streams lie directly in the root. The tests of storages > 1 further
         down keep the root from being closed or released here as if it were a child. */
      GsfOutfile* storage = root;
      if (storages > 1) {
        snprintf(name, sizeof name, "storage%d", s);
        storage = GSF_OUTFILE(gsf_outfile_new_child(root, name, TRUE));
      }
      for (int i = 0; i < per; ++i) {
        snprintf(name, sizeof name, "stream%d", i);
        GsfOutput* stream = gsf_outfile_new_child(storage, name, FALSE);
        /* Pieces of 64 KiB, the last one shorter: 16 calls for 1 MiB, one for 1 KiB. */
        for (size_t at = 0; at < size; at += 65536) gsf_output_write(stream, size - at < 65536 ? size - at : 65536, data + at);
        /* Closing ends the stream's content; the unref after it only gives up this reference. */
        gsf_output_close(stream);
        g_object_unref(stream);
        total += size;
      }
      if (storages > 1) {
        gsf_output_close(GSF_OUTPUT(storage));
        g_object_unref(storage);
      }
    }
    /* The root is closed last, after its children, because its close completes the compound file.
       Only then are the root and the file beneath it released. */
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    g_object_unref(file);
  } else {
    GsfInput* file = gsf_input_stdio_new(argv[3], &error);
    if (!file) return 1;
    GsfInfile* root = gsf_infile_msole_new(file, &error);
    if (!root) return 1;
    unsigned char buffer[65536];
    for (int s = 0; s < storages; ++s) {
      GsfInfile* storage = root;
      if (storages > 1) {
        snprintf(name, sizeof name, "storage%d", s);
        storage = GSF_INFILE(gsf_infile_child_by_name(root, name));
      }
      for (int i = 0; i < per; ++i) {
        snprintf(name, sizeof name, "stream%d", i);
        GsfInput* stream = gsf_infile_child_by_name(storage, name);
        if (!stream) return 1;
        gsf_off_t left = gsf_input_size(stream);
        while (left > 0) {
          /* libgsf returns null when asked for more than is left, so the request is cut to the
             rest and a null means a real failure. */
          const size_t n = left < 65536 ? (size_t)left : 65536;
          if (!gsf_input_read(stream, n, buffer)) return 1;
          left -= n;
          total += n;
        }
        g_object_unref(stream);
      }
      if (storages > 1) g_object_unref(storage);
    }
    g_object_unref(root);
    g_object_unref(file);
  }
  const double seconds = Now() - start;
  /* total counts the bytes handled in the loops, in units of 10^6 per second. */
  printf("%.4f %.2f\n", seconds, total / seconds / 1e6);
  return 0;
}
