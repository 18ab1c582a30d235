// One item after another onto disk: its folder or output file, its data, its time and
// attributes, and the reports to the caller's callback.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

#include "archive/OutputWriter.h"
#include "archive/SevenZipCallback.h"

// What the extraction needs to know of one item.
struct ExtractItem {
  std::wstring path;  // safe relative path with backslashes (see MakeSafeItemPath)
  bool isDir = false;
  bool mtimeDefined = false;
  FILETIME mtime = {};
  bool attribDefined = false;
  DWORD attrib = 0;  // read-only, hidden and system bits
  bool sizeDefined = false;
  UInt64 size = 0;  // unpacked bytes, when defined
};

// How the data of one item ended.
enum class ItemResult { kOK, kUnsupportedMethod, kDataError, kUnexpectedEnd, kWriteError };

class CRv7zEctractCallback {
 public:
  explicit CRv7zEctractCallback(ISevenZipCallback* callback);
  ~CRv7zEctractCallback();
  CRv7zEctractCallback(const CRv7zEctractCallback&) = delete;
  CRv7zEctractCallback& operator=(const CRv7zEctractCallback&) = delete;

  // Takes the output folder; a '\' is appended unless it ends in '\' or '/'.
  void Init(const std::wstring& outDir);
  const std::wstring& TargetFolder() const { return m_targetFolder; }

  void SetTotal(UInt64 total);
  void SetCompleted(const UInt64* done);

  // Makes the item's place: a folder item is created, a file item gets a new empty file in
  // place of whatever was there. False when that is impossible: the extraction stops.
  bool GetStream(const ExtractItem& item);
  // Prints the item's console line.
  void PrepareOperation();
  // Appends data to the current file through the writer; false on a write error.
  bool Write(const void* data, size_t size);
  // Finishes the item: flushes, stamps and closes the file, sets the attributes and reports
  // the item done. A failed item (its data, its write or its close) is deleted and never
  // reported; false then: the extraction must stop.
  bool SetOperationResult(ItemResult result);
  // Reports a finished item to the caller; 1 when there is no caller or no path, else 0.
  int FileDone(const wchar_t* path);
  // The system's error of the last target operation that failed (making a folder or a file,
  // writing, closing); 0 when none did.
  DWORD TargetError() const { return m_targetError; }

 private:
  void CloseOutput();

  ISevenZipCallback* m_callback;
  std::wstring m_targetFolder;
  ExtractItem m_item;
  std::wstring m_diskPath;
  HANDLE m_outFile;
  COutputWriter m_writer;
  DWORD m_targetError = 0;
};
