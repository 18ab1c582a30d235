// The status file: its skeleton, and one section written or read through a confirmed handle (its
// folder is the installer's, held; the file itself is never reached through a link). Any thread:
// the UI thread, the workers and the report threads write and read it, one at a time.
#include "app/StatusFile.h"

#include <string>

#include "app/IniText.h"
#include "app/MainDlg.h"
#include "helpers/ConfirmedFile.h"
#include "helpers/FileHelpers.h"
#include "helpers/ProfileFile.h"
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

// A status path that was never set names no file: no write or read happens then.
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
  HANDLE file = CreateFileConfirmed(g_szStatusFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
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
  // The keys in the order the file has them; each keeps its line.
  ProfileValues values;
  if (type == kEventError) values.emplace_back(L"ErrorType", errorType.str());
  values.emplace_back(L"Version", version.str());
  values.emplace_back(L"Downloaded", downloaded.str());
  values.emplace_back(L"LumoraExtracted", extracted.str());
  values.emplace_back(L"AverageSpeed", speed.str());
  values.emplace_back(L"Time", time.str());
  WriteProfileValues(g_szStatusFile, section, values);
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
  // Read whole through a confirmed handle; a missing file reads as empty values.
  std::string text;
  if (!ReadConfirmedText(g_szStatusFile, &text)) text.clear();
  const IniText ini(text.c_str());
  auto read = [&](const wchar_t* key, CString& out) { out = CString(ini.Get(section, key, L"").c_str()); };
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
