// Writing the items of an archive to disk and reporting each one.
#include "archive/Rv7zEctractCallback.h"

#include "archive/ExtractConsole.h"
#include "archive/FolderPath.h"
#include "helpers/ConfirmedFile.h"

namespace {

// Removes what is at an item's path before the item is written there: a file or an empty folder,
// opened without following it and confirmed to be that path, deleted through that handle (a
// read-only one too). A link there is refused (kErrorLinkOnPath): nothing the archive holds is
// ever written through one. True when nothing is there now.
bool RemoveWhatIsInTheWay(const std::wstring& path) {
  HANDLE h = CreateFileConfirmed(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  bool deleted = DeleteByHandle(h);
  DWORD error = GetLastError();
  CloseHandle(h);
  SetLastError(error);
  return deleted;
}

// Sets the item's time (a file's: a folder's changes as its items arrive) and attributes through
// the handle. Zero fields are left as they are: a plain item needs no call (files are created
// normal).
void Stamp(HANDLE h, const ExtractItem& item) {
  FILE_BASIC_INFO basic = {};
  if (item.mtimeDefined && !item.isDir) {
    basic.LastWriteTime.LowPart = item.mtime.dwLowDateTime;
    basic.LastWriteTime.HighPart = static_cast<LONG>(item.mtime.dwHighDateTime);
  }
  if (item.attribDefined) basic.FileAttributes = item.attrib;
  if (basic.LastWriteTime.QuadPart != 0 || basic.FileAttributes != 0)
    SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
}

// Stamps a folder item through a handle confirmed to be that folder. The extraction made the
// folder and holds it: the open shares delete and asks for no DELETE.
void StampFolder(const std::wstring& path, const ExtractItem& item) {
  HANDLE h = CreateFileConfirmed(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) return;
  Stamp(h, item);
  CloseHandle(h);
}

}  // namespace

CRv7zEctractCallback::CRv7zEctractCallback(ISevenZipCallback* callback)
    : m_callback(callback), m_outFile(INVALID_HANDLE_VALUE) {}

CRv7zEctractCallback::~CRv7zEctractCallback() { CloseOutput(); }

void CRv7zEctractCallback::Init(const std::wstring& outDir) {
  m_targetFolder = outDir;
  if (m_targetFolder.empty() || (m_targetFolder.back() != L'\\' && m_targetFolder.back() != L'/'))
    m_targetFolder += L'\\';
}

void CRv7zEctractCallback::SetTotal(UInt64 total) {
  if (m_callback) m_callback->SetTotal(total);
}

void CRv7zEctractCallback::SetCompleted(const UInt64* done) {
  if (m_callback) m_callback->SetCompleted(done);
}

bool CRv7zEctractCallback::GetStream(const ExtractItem& item) {
  CloseOutput();
  m_item = item;
  m_diskPath = m_targetFolder + item.path;
  // A folder item makes its parents on the way; a file item makes its parent folder first. Every
  // level below the target folder is walked: a link there is refused, never written through.
  size_t slash = item.path.rfind(L'\\');
  bool made = item.isDir ? CreateFolderInside(m_targetFolder, item.path)
                         : slash == std::wstring::npos ||
                               CreateFolderInside(m_targetFolder, item.path.substr(0, slash));
  if (!made) {
    m_targetError = GetLastError();
    PrintErrorLine("ERROR: Can not create output directory: ", m_diskPath);
    return false;
  }
  if (item.isDir) return true;
  if (!RemoveWhatIsInTheWay(m_diskPath)) {
    m_targetError = GetLastError();
    PrintErrorLine("ERROR: Can not delete output file ", m_diskPath);
    return false;
  }
  // A new file, confirmed before a byte is written: whatever took the name meanwhile (a link
  // planted after the deletion) fails the item. DELETE lets a failed item go by this handle.
  m_outFile = CreateFileConfirmed(m_diskPath, GENERIC_WRITE | DELETE, FILE_SHARE_READ, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL);
  if (m_outFile == INVALID_HANDLE_VALUE) {
    m_targetError = GetLastError();
    PrintErrorLine("can not open output file ", m_diskPath);
    return false;
  }
  m_writer.Begin(m_outFile);
  return true;
}

void CRv7zEctractCallback::PrepareOperation() { PrintItemLine("Extracting  ", m_item.path); }

bool CRv7zEctractCallback::Write(const void* data, size_t size) {
  if (m_outFile == INVALID_HANDLE_VALUE) return false;
  if (m_writer.Write(data, size)) return true;
  m_targetError = m_writer.Error();
  return false;
}

bool CRv7zEctractCallback::SetOperationResult(ItemResult result) {
  bool ok = result == ItemResult::kOK;
  if (m_outFile != INVALID_HANDLE_VALUE) {
    if (!m_writer.Finish()) {
      if (DWORD error = m_writer.Error()) m_targetError = error;
      ok = false;
    }
    // A failed item is not installed: its file goes, by its own handle.
    if (ok) {
      Stamp(m_outFile, m_item);
    } else {
      DeleteByHandle(m_outFile);
    }
    if (!CloseHandle(m_outFile)) {
      m_targetError = GetLastError();
      if (ok) DeleteFileConfirmed(m_diskPath);
      ok = false;
    }
    m_outFile = INVALID_HANDLE_VALUE;
  }
  // Nobody is told a failed item is done.
  if (!ok) {
    PrintLineEnd();
    return false;
  }
  if (m_item.isDir && m_item.attribDefined && m_item.attrib != 0) StampFolder(m_diskPath, m_item);
  if (m_item.attribDefined) FileDone(m_diskPath.c_str());
  PrintLineEnd();
  return ok;
}

int CRv7zEctractCallback::FileDone(const wchar_t* path) {
  if (!path || !m_callback) return 1;
  m_callback->FileDone(path);
  return 0;
}

void CRv7zEctractCallback::CloseOutput() {
  if (m_outFile != INVALID_HANDLE_VALUE) {
    m_writer.Finish();  // the writing thread lets go of the file first
    DeleteByHandle(m_outFile);  // an item left unfinished is no file of the archive's
    CloseHandle(m_outFile);
    m_outFile = INVALID_HANDLE_VALUE;
  }
}
