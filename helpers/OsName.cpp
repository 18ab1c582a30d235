// The Windows version name: the true version from ntdll, else the version query's report.
#include "helpers/OsName.h"

namespace {

// Names that do not depend on the product type or the processor.
std::wstring NameOfNtVersion(DWORD major, DWORD minor) {
  if (major == 6 && minor == 3) return L"Windows_8_1";
  if (major == 10 && minor == 0) return L"Windows_10";
  return std::wstring();
}

}  // namespace

std::wstring OsNameFromVersion(const OsVersionFacts& v) {
  std::wstring name = NameOfNtVersion(v.major, v.minor);
  if (!name.empty()) return name;
  bool workstation = v.productType == VER_NT_WORKSTATION;
  switch (v.major * 100 + v.minor) {
    case 400: return v.platformId == VER_PLATFORM_WIN32_NT ? L"Windows_Nt_4" : L"";
    case 410: return L"Windows_98";
    case 490: return L"Windows_Me";
    case 500: return L"Windows_2000";
    case 501: return L"Windows_Xp";
    case 502:
      if (workstation && v.processorArchitecture == PROCESSOR_ARCHITECTURE_AMD64)
        return L"Windows_XpProfessional_x64";
      return v.serverR2 == 0 ? L"Windows_Server_2003" : L"Windows_Server_2003_R2";
    case 600: return workstation ? L"Windows_Vista" : L"Windows_Server_2008";
    case 601: return workstation ? L"Windows_7" : L"Windows_Server_2008_R2";
    case 602: return workstation ? L"Windows_8" : L"Windows_Server_2012";
    default: return std::wstring();
  }
}

std::wstring GetOSNameWith(NtVersionNumbersFn trueVersion) {
  // The version query reports at most 6.2 to programs without a compatibility manifest, so
  // 8.1 and 10 are only known from the true version.
  if (trueVersion) {
    DWORD major = 0, minor = 0, build = 0;
    trueVersion(&major, &minor, &build);
    std::wstring name = NameOfNtVersion(major, minor);
    if (!name.empty()) return name;
  }
  OSVERSIONINFOEXW vi = {};
  vi.dwOSVersionInfoSize = sizeof vi;
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&vi))) return std::wstring();
  SYSTEM_INFO si = {};
  GetSystemInfo(&si);  // as this 32-bit process sees it
  OsVersionFacts facts;
  facts.major = vi.dwMajorVersion;
  facts.minor = vi.dwMinorVersion;
  facts.platformId = vi.dwPlatformId;
  facts.productType = vi.wProductType;
  facts.processorArchitecture = si.wProcessorArchitecture;
  facts.serverR2 = GetSystemMetrics(SM_SERVERR2);
  return OsNameFromVersion(facts);
}

std::wstring GetOSName() {
  HMODULE ntdll = LoadLibraryW(L"ntdll.dll");
  // Without the export the version query decides alone.
  auto trueVersion = ntdll ? reinterpret_cast<NtVersionNumbersFn>(
                                 GetProcAddress(ntdll, "RtlGetNtVersionNumbers"))
                           : nullptr;
  std::wstring name = GetOSNameWith(trueVersion);
  if (ntdll) FreeLibrary(ntdll);
  return name;
}
