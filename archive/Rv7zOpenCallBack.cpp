// Reading the archive file for libarchive through Win32, in pieces large enough that the
// per-call cost under Wine does not count.
#include "archive/Rv7zOpenCallBack.h"

#include <cstdio>

#include "helpers/ConfirmedFile.h"

namespace {
const size_t kReadSize = 1 << 20;
}

CRv7zOpenCallBack::CRv7zOpenCallBack() : m_file(INVALID_HANDLE_VALUE) {}

CRv7zOpenCallBack::~CRv7zOpenCallBack() {
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
}

bool CRv7zOpenCallBack::Open(const std::wstring& path) {
  // Confirmed though only read: what it holds is written into the install folder, which every
  // user may read, so an archive path swapped for a link must not bring another file's content.
  m_file = CreateFileConfirmed(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
  if (m_file == INVALID_HANDLE_VALUE) return false;
  m_buffer.resize(kReadSize);
  return true;
}

bool CRv7zOpenCallBack::Attach(struct archive* reader) {
  LARGE_INTEGER zero = {};
  if (!SetFilePointerEx(m_file, zero, nullptr, FILE_BEGIN)) return false;
  archive_read_set_read_callback(reader, &CRv7zOpenCallBack::Read);
  archive_read_set_skip_callback(reader, &CRv7zOpenCallBack::Skip);
  archive_read_set_seek_callback(reader, &CRv7zOpenCallBack::Seek);
  archive_read_set_callback_data(reader, this);
  return archive_read_open1(reader) == ARCHIVE_OK;
}

DWORD CRv7zOpenCallBack::ReadAt(la_int64_t offset, void* buffer, DWORD size) {
  LARGE_INTEGER at = {};
  at.QuadPart = offset;
  DWORD got = 0;
  if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN) || !ReadFile(m_file, buffer, size, &got, nullptr)) {
    m_readFailed = true;
    return 0;
  }
  return got;
}

la_ssize_t CRv7zOpenCallBack::Read(struct archive* a, void* self, const void** buffer) {
  auto* me = static_cast<CRv7zOpenCallBack*>(self);
  DWORD got = 0;
  if (!ReadFile(me->m_file, me->m_buffer.data(), static_cast<DWORD>(me->m_buffer.size()), &got,
                nullptr)) {
    me->m_readFailed = true;
    archive_set_error(a, EIO, "Read error on the archive (%lu)", GetLastError());
    return -1;
  }
  *buffer = me->m_buffer.data();
  return got;
}

la_int64_t CRv7zOpenCallBack::Skip(struct archive*, void* self, la_int64_t request) {
  auto* me = static_cast<CRv7zOpenCallBack*>(self);
  LARGE_INTEGER pos = {}, size = {}, move = {};
  if (!SetFilePointerEx(me->m_file, move, &pos, FILE_CURRENT) || !GetFileSizeEx(me->m_file, &size))
    return 0;  // libarchive then reads its way forward
  // Never skip past the end: the reader must see the file end as a short read.
  la_int64_t room = size.QuadPart > pos.QuadPart ? size.QuadPart - pos.QuadPart : 0;
  move.QuadPart = request < room ? request : room;
  if (!SetFilePointerEx(me->m_file, move, nullptr, FILE_CURRENT)) return 0;
  return move.QuadPart;
}

la_int64_t CRv7zOpenCallBack::Seek(struct archive* a, void* self, la_int64_t offset, int whence) {
  auto* me = static_cast<CRv7zOpenCallBack*>(self);
  DWORD method = whence == SEEK_SET ? FILE_BEGIN : whence == SEEK_CUR ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER move = {}, pos = {};
  move.QuadPart = offset;
  if (!SetFilePointerEx(me->m_file, move, &pos, method)) {
    me->m_readFailed = true;
    archive_set_error(a, EIO, "Seek error on the archive (%lu)", GetLastError());
    return ARCHIVE_FATAL;
  }
  return pos.QuadPart;
}
