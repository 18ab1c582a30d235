// A child program for the helpers' tests: reports the version name, or crashes under the dump filter.
//   helpers_child osname <out-file>        writes GetOSName() as UTF-8
//   helpers_child osname-query <out-file>  the same as if ntdll lacked its true-version query
//   helpers_child crash [dump-folder]      installs CrashDumpFilter (with the dump's folder when
//                                          given) and dereferences null
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "helpers/CrashDump.h"
#include "helpers/OsName.h"
#include "helpers/StringConv.h"

int main(int argc, char** argv) {
  if (argc == 3 && (!strcmp(argv[1], "osname") || !strcmp(argv[1], "osname-query"))) {
    std::wstring name = !strcmp(argv[1], "osname") ? GetOSName() : GetOSNameWith(nullptr);
    FILE* out = fopen(argv[2], "wb");
    if (!out) return 2;
    std::string utf8 = WStringToUtf8(name);
    fwrite(utf8.data(), 1, utf8.size(), out);
    fclose(out);
    return 0;
  }
  if ((argc == 2 || argc == 3) && !strcmp(argv[1], "crash")) {
    SetUnhandledExceptionFilter(CrashDumpFilter);
    if (argc == 3) SetCrashDumpFolder(StringToWString(argv[2]));
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 3;  // not reached
  }
  return 1;
}
