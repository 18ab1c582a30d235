// The status file: its skeleton, and one section written or read through the profile functions.
// Any thread: the UI thread, the workers and the report threads write and read it.
#include "app/StatusFile.h"

#include <string>

#include "app/MainDlg.h"
#include "helpers/FileHelpers.h"
#include "helpers/StringConv.h"

wchar_t g_szStatusFile[260] = L"";
std::atomic<DWORD> g_dwStartTick{0};

namespace {

const wchar_t* const kKeys[] = {L"Version", L"Downloaded", L"LumoraExtracted", L"AverageSpeed",
                                L"Time"};
// The sections in file order with their event types.
const struct { int type; const wchar_t* name; } kSections[] = {
    {1, L"Downloaded"}, {2, L"Install"}, {3, L"Quit"},      {4, L"Play"},
    {5, L"Init"},       {6, L"Pause"},   {7, L"Continue"},  {8, L"Finish"},
    {9, L"CheckStatus"}, {10, L"Decompress"}, {17, L"Error"}};

// A status path that was never set would send the profile functions to a file of the system's
// choosing (win.ini): no write or read happens then.
bool HaveStatusFile() { return g_szStatusFile[0] != L'\0'; }

}  // namespace

const wchar_t* GetStatusSection(int type) {
  for (const auto& s : kSections)
    if (s.type == type) return s.name;
  return L"";
}

bool RavelinDownloaderDlg::CreateStatusFile() {
  if (!HaveStatusFile()) return false;
  if (FileExists(g_szStatusFile)) return true;  // an earlier run's values stay
  HANDLE file = CreateFileW(g_szStatusFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (const auto& s : kSections) {
    std::wstring text = L"[" + std::wstring(s.name) + L"]\r\n";
    if (s.type == kEventError) text += L"ErrorType=\r\n";
    for (const wchar_t* key : kKeys) text += std::wstring(key) + L"=\r\n";
    text += L"\r\n";
    std::string bytes = WStringToUtf8(text);
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
      ok = false;
      break;
    }
  }
  CloseHandle(file);
  return ok;
}

bool RavelinDownloaderDlg::WriteStatusSection(int type, const CString& version, int downloadPercent,
                                              int extractPercent, int speedKBs, const CString& time,
                                              const CString& errorType) {
  const wchar_t* section = GetStatusSection(type);
  if (!HaveStatusFile() || !*section) return true;
  CString downloaded, extracted, speed;
  downloaded.Format(L"%d%%", downloadPercent);
  extracted.Format(L"%d%%", extractPercent);
  speed.Format(L"%dKB/S", speedKBs);
  const wchar_t* file = g_szStatusFile;
  if (type == kEventError) WritePrivateProfileStringW(section, L"ErrorType", errorType, file);
  WritePrivateProfileStringW(section, L"Version", version, file);
  WritePrivateProfileStringW(section, L"Downloaded", downloaded, file);
  WritePrivateProfileStringW(section, L"LumoraExtracted", extracted, file);
  WritePrivateProfileStringW(section, L"AverageSpeed", speed, file);
  WritePrivateProfileStringW(section, L"Time", time, file);
  return true;
}

bool RavelinDownloaderDlg::ReadStatusSection(int type, CString& version, CString& downloaded,
                                             CString& extracted, CString& speed, CString& time,
                                             CString& errorType) {
  const wchar_t* section = GetStatusSection(type);
  if (!HaveStatusFile() || !*section) {
    for (CString* out : {&version, &downloaded, &extracted, &speed, &time, &errorType}) out->Empty();
    return true;
  }
  // A value is read whole (the buffer grows until it fits): a cut value would be reported as
  // if it were the real one.
  std::wstring buffer(2048, L'\0');
  auto read = [&](const wchar_t* key, CString& out) {
    DWORD n;
    while ((n = GetPrivateProfileStringW(section, key, L"", &buffer[0],
                                         static_cast<DWORD>(buffer.size()), g_szStatusFile)) + 1 >=
               buffer.size() && buffer.size() < (1u << 20))
      buffer.resize(buffer.size() * 2);
    out = CString(buffer.c_str(), static_cast<int>(n));
  };
  if (type == kEventError) read(L"ErrorType", errorType);
  read(L"Version", version);
  read(L"Downloaded", downloaded);
  read(L"LumoraExtracted", extracted);
  read(L"AverageSpeed", speed);
  read(L"Time", time);
  return true;
}

void RavelinDownloaderDlg::WriteStatus(int type, const CString& errorType) {
  WriteStatusSection(type, GetVersion(), m_nPercent, m_nExtractPercent,
                     static_cast<int>(static_cast<unsigned>(m_dAvgSpeed.load())),
                     FormatElapsed(GetTickCount(), g_dwStartTick), errorType);
}
