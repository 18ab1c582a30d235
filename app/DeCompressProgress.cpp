// Extraction progress posted to the window, finished items appended to the uninstall list: on the
// download worker thread, inside the extraction. The window reads a message on the UI thread.
#include "app/DeCompressProgress.h"

#include "helpers/FileHelpers.h"

const wchar_t kUninstallListName[] = L"uins0000.dat";

void CDeCompressProgress::Init(HWND window, ExtractProgress* record, const wchar_t* folder,
                               const wchar_t* listName) {
  m_window = window;
  m_record = record;
  // Each extraction's figures are its own: one that fails before it starts shows none of an
  // earlier one's.
  if (m_record) {
    m_record->total = 0;
    m_record->completed = 0;
  }
  m_folder = folder ? folder : L"";
  m_listName = listName ? listName : L"";
}

void CDeCompressProgress::SetTotal(UInt64 total) {
  m_total = total;
  if (m_record) m_record->total = total;
}

HRESULT CDeCompressProgress::SetCompleted(const UInt64* done) {
  if (!done) return S_OK;
  m_completed = *done;
  if (!m_record) return S_OK;
  m_record->completed = *done;
  // A post that fails loses this one update; the next one carries the newer values anyway.
  PostMessageW(m_window, WM_DECOMPRESS_PROGRESS, reinterpret_cast<WPARAM>(m_record), kDecompressProgressTag);
  return S_OK;
}

void CDeCompressProgress::FileDone(const wchar_t* fullPath) {
  if (!fullPath || m_folder.empty() || m_listName.empty()) return;
  AppendLineToFile(fullPath, m_folder.c_str(), m_listName.c_str());
}

bool ReadDecompressProgress(WPARAM wParam, LPARAM lParam, const ExtractProgress& record, UInt64* total,
                            UInt64* completed) {
  if (lParam != kDecompressProgressTag || wParam != reinterpret_cast<WPARAM>(&record)) return false;
  *total = record.total;
  *completed = record.completed;
  return true;
}
