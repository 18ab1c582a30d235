// Writing the items of an archive to disk and reporting each one.
#include "archive/Rv7zEctractCallback.h"

#include "archive/ExtractConsole.h"
#include "archive/FolderPath.h"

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
  DWORD existing = GetFileAttributesW(m_diskPath.c_str());
  if (existing != INVALID_FILE_ATTRIBUTES) {
    if (existing & FILE_ATTRIBUTE_READONLY)
      SetFileAttributesW(m_diskPath.c_str(), existing & ~FILE_ATTRIBUTE_READONLY);
    // An empty folder in the way goes too; a link is removed, never followed.
    BOOL removed = (existing & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(m_diskPath.c_str())
                                                         : DeleteFileW(m_diskPath.c_str());
    if (!removed) {
      m_targetError = GetLastError();
      PrintErrorLine("ERROR: Can not delete output file ", m_diskPath);
      return false;
    }
  }
  m_outFile = CreateFileW(m_diskPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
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
    if (ok && m_item.mtimeDefined) SetFileTime(m_outFile, nullptr, nullptr, &m_item.mtime);
    if (!CloseHandle(m_outFile)) {
      m_targetError = GetLastError();
      ok = false;
    }
    m_outFile = INVALID_HANDLE_VALUE;
  }
  // A failed item is not installed: its file goes, and nobody is told it is done.
  if (!ok) {
    if (!m_item.isDir) DeleteFileW(m_diskPath.c_str());
    PrintLineEnd();
    return false;
  }
  if (m_item.attribDefined) {
    // Plain items need no call: files are created normal, folders have nothing to add.
    if (m_item.attrib != 0) SetFileAttributesW(m_diskPath.c_str(), m_item.attrib);
    FileDone(m_diskPath.c_str());
  }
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
    CloseHandle(m_outFile);
    m_outFile = INVALID_HANDLE_VALUE;
    DeleteFileW(m_diskPath.c_str());  // an item left unfinished is no file of the archive's
  }
}
