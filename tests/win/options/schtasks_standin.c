/* A stand-in for schtasks in the logon-task tests. It keeps each call's arguments as one line
   in calls.txt beside itself and answers by mode.txt there:
     windows  knows every form; refuses the command-line creation ("Access is denied.", 1)
     xmlonly  knows only /XML (as Wine's): /tr and /? are unknown options (1)
   A creation from task XML succeeds in both. */
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static wchar_t folder[MAX_PATH];

static void Beside(wchar_t* out, const wchar_t* name) {
  wcscpy(out, folder);
  wcscat(out, name);
}

int wmain(int argc, wchar_t** argv) {
  wchar_t path[MAX_PATH], mode[32] = L"";
  GetModuleFileNameW(NULL, folder, MAX_PATH);
  wchar_t* slash = wcsrchr(folder, L'\\');
  if (slash) slash[1] = 0;
  Beside(path, L"mode.txt");
  FILE* f = _wfopen(path, L"r");
  if (f) {
    if (!fgetws(mode, 32, f)) mode[0] = 0;
    fclose(f);
  }
  int xml = 0, tr = 0, help = 0;
  Beside(path, L"calls.txt");
  f = _wfopen(path, L"a");
  for (int i = 1; i < argc; ++i) {
    if (!_wcsicmp(argv[i], L"/XML")) xml = 1;
    if (!_wcsicmp(argv[i], L"/tr")) tr = 1;
    if (!wcscmp(argv[i], L"/?")) help = 1;
    if (f) fwprintf(f, L"%ls%ls", i > 1 ? L" " : L"", argv[i]);
  }
  if (f) {
    fwprintf(f, L"\n");
    fclose(f);
  }
  const int windows = wcsncmp(mode, L"windows", 7) == 0;
  if (xml) return 0;
  if (help) return windows ? 0 : 1;
  if (tr) {
    if (windows) printf("ERROR: Access is denied.\n");
    return 1;
  }
  return 1;
}
