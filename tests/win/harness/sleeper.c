/* sleeper SECONDS: says it is up, waits SECONDS, says it is done (the harness's own tests). */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  HANDLE never = CreateEventW(NULL, TRUE, FALSE, NULL);
  printf("sleeper up\n");
  fflush(stdout);
  WaitForSingleObject(never, (DWORD)(argc > 1 ? atoi(argv[1]) : 1) * 1000);
  printf("sleeper done\n");
  return 0;
}
