// The archive file as libarchive reads it: large reads, seeks and skips on a Win32 handle.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <archive.h>

#include <string>
#include <vector>

// Holds the archive file open (others may read it, not change it) for every pass over it.
class CRv7zOpenCallBack {
 public:
  CRv7zOpenCallBack();
  ~CRv7zOpenCallBack();
  CRv7zOpenCallBack(const CRv7zOpenCallBack&) = delete;
  CRv7zOpenCallBack& operator=(const CRv7zOpenCallBack&) = delete;

  // Opens the file, confirmed to be the path given; false when it cannot be read or is a link.
  bool Open(const std::wstring& path);
  // Starts a new libarchive reader on the file from its first byte; false when the reader
  // cannot start (libarchive's error is left in the reader).
  bool Attach(struct archive* reader);
  // Reads up to size bytes at offset once no reader uses the file; the bytes read.
  DWORD ReadAt(la_int64_t offset, void* buffer, DWORD size);
  // Whether a read or seek of the file itself failed (not its content): the archive may be fine.
  bool ReadFailed() const { return m_readFailed; }

 private:
  static la_ssize_t Read(struct archive* a, void* self, const void** buffer);
  static la_int64_t Skip(struct archive* a, void* self, la_int64_t request);
  static la_int64_t Seek(struct archive* a, void* self, la_int64_t offset, int whence);

  HANDLE m_file;
  std::vector<char> m_buffer;
  bool m_readFailed = false;
};
