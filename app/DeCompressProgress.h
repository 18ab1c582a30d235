// The extraction callback of the installer: progress to the main window as WM_DECOMPRESS_PROGRESS,
// and every finished item into the uninstall list.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "archive/SevenZipCallback.h"

const UINT WM_DECOMPRESS_PROGRESS = WM_USER + 302;  // 0x52E
const LPARAM kDecompressProgressTag = 5665;         // lParam of every WM_DECOMPRESS_PROGRESS
extern const wchar_t kUninstallListName[];           // "uins0000.dat"

// The latest total and amount of the extraction. The window owns it for its whole life and
// every message carries its address, so a message handled after the extraction ended still
// reads valid, and always the newest, values.
struct ExtractProgress {
  std::atomic<UInt64> total{0};
  std::atomic<UInt64> completed{0};
};

class CDeCompressProgress : public ISevenZipCallback {
 public:
  CDeCompressProgress() = default;
  CDeCompressProgress(const CDeCompressProgress&) = delete;
  CDeCompressProgress& operator=(const CDeCompressProgress&) = delete;

  // window receives the progress, record carries it; items finished are appended to listName
  // in folder (nothing is appended when either is null or empty).
  void Init(HWND window, ExtractProgress* record, const wchar_t* folder, const wchar_t* listName);

  void SetTotal(UInt64 total) override;
  // Stores the amount and posts WM_DECOMPRESS_PROGRESS (record, kDecompressProgressTag).
  HRESULT SetCompleted(const UInt64* done) override;
  void Reserved(UInt32) override {}
  // Appends the item's path, with the folder's text taken out, as one line of the list.
  void FileDone(const wchar_t* fullPath) override;

 private:
  UInt64 m_total = 0;
  UInt64 m_completed = 1;
  HWND m_window = nullptr;
  ExtractProgress* m_record = nullptr;
  std::wstring m_folder;
  std::wstring m_listName;
};

// The window's side of the message: true, with the latest values, when the message is tagged and
// carries the window's own record; anything else is no progress of ours.
bool ReadDecompressProgress(WPARAM wParam, LPARAM lParam, const ExtractProgress& record, UInt64* total,
                            UInt64* completed);
