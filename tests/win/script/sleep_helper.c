/* Helper program of the action tests.
 *   vr_sleep_helper MS          sleeps MS milliseconds, then exits with 7
 *   vr_sleep_helper cwd FILE    writes its current folder into FILE, exits with 0 */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "cwd") == 0) {
    char dir[MAX_PATH];
    FILE* f;
    GetCurrentDirectoryA(MAX_PATH, dir);
    f = fopen(argv[2], "wb");
    if (!f) return 2;
    fputs(dir, f);
    fclose(f);
    return 0;
  }
  if (argc == 2) {
    Sleep((DWORD)atoi(argv[1]));
    return 7;
  }
  return 1;
}
