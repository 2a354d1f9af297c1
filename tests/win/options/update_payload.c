/* Stands in for a downloaded update: writes "ran" to the file named by its first argument. */
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* f = fopen(argv[1], "w");
  if (!f) return 1;
  fputs("ran", f);
  fclose(f);
  return 0;
}
