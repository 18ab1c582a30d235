// The writing thread of the extraction: pieces go round a small ring, the decoding thread
// fills one while the writing thread writes the ones handed over before it.
#include "archive/OutputWriter.h"

#include <process.h>

#include <cstring>

namespace {
const size_t kPieceBytes = 1 << 20;

// A failed write always says why; should it not, it still counts as failed.
DWORD LastWriteError() {
  DWORD error = GetLastError();
  return error ? error : ERROR_WRITE_FAULT;
}
}  // namespace

COutputWriter::COutputWriter()
    : m_started(false), m_thread(nullptr), m_file(INVALID_HANDLE_VALUE), m_filling(0), m_next(0), m_queued(0),
      m_failed(false), m_error(0), m_stop(false) {
  InitializeCriticalSection(&m_lock);
  InitializeConditionVariable(&m_handedOver);
  InitializeConditionVariable(&m_written);
}

COutputWriter::~COutputWriter() {
  if (m_thread) {
    EnterCriticalSection(&m_lock);
    m_stop = true;
    WakeConditionVariable(&m_handedOver);
    LeaveCriticalSection(&m_lock);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
  DeleteCriticalSection(&m_lock);
}

void COutputWriter::Begin(HANDLE file) {
  if (!m_started) {
    for (Piece& piece : m_pieces) piece.bytes.resize(kPieceBytes);
    m_started = true;
    m_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadMain, this, 0, nullptr));
  }
  EnterCriticalSection(&m_lock);
  m_file = file;
  m_failed = false;
  m_error = 0;
  LeaveCriticalSection(&m_lock);
  m_pieces[m_filling].used = 0;
}

bool COutputWriter::Write(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    Piece& piece = m_pieces[m_filling];
    size_t take = piece.bytes.size() - piece.used;
    if (take > size) take = size;
    std::memcpy(piece.bytes.data() + piece.used, p, take);
    piece.used += take;
    p += take;
    size -= take;
    if (piece.used == piece.bytes.size() && !Submit()) return false;
  }
  return true;
}

bool COutputWriter::Finish() {
  bool ok = m_pieces[m_filling].used == 0 || Submit();
  if (!m_thread) return ok;
  EnterCriticalSection(&m_lock);
  while (m_queued > 0) SleepConditionVariableCS(&m_written, &m_lock, INFINITE);
  ok = ok && !m_failed;
  LeaveCriticalSection(&m_lock);
  return ok;
}

// Hands the filled piece to the thread and waits for a free one to fill next.
DWORD COutputWriter::Error() {
  EnterCriticalSection(&m_lock);
  DWORD error = m_error;
  LeaveCriticalSection(&m_lock);
  return error;
}

bool COutputWriter::Submit() {
  if (!m_thread) {
    bool ok = WritePiece(m_pieces[m_filling]);
    if (!ok && !m_error) m_error = LastWriteError();
    m_pieces[m_filling].used = 0;
    return ok;
  }
  EnterCriticalSection(&m_lock);
  ++m_queued;
  WakeConditionVariable(&m_handedOver);
  while (m_queued == kPieces) SleepConditionVariableCS(&m_written, &m_lock, INFINITE);
  bool ok = !m_failed;
  LeaveCriticalSection(&m_lock);
  m_filling = (m_filling + 1) % kPieces;
  m_pieces[m_filling].used = 0;
  return ok;
}

bool COutputWriter::WritePiece(const Piece& piece) {
  DWORD put = 0;
  if (!WriteFile(m_file, piece.bytes.data(), static_cast<DWORD>(piece.used), &put, nullptr)) return false;
  if (put == piece.used) return true;
  SetLastError(ERROR_HANDLE_DISK_FULL);  // a write that took fewer bytes found no more room
  return false;
}

unsigned __stdcall COutputWriter::ThreadMain(void* self) {
  static_cast<COutputWriter*>(self)->Run();
  return 0;
}

void COutputWriter::Run() {
  EnterCriticalSection(&m_lock);
  for (;;) {
    while (m_queued == 0 && !m_stop) SleepConditionVariableCS(&m_handedOver, &m_lock, INFINITE);
    if (m_queued == 0) break;  // asked to stop with nothing left
    const Piece& piece = m_pieces[m_next];
    // After a failed write the rest of the file is dropped: the extraction stops anyway.
    bool skip = m_failed;
    LeaveCriticalSection(&m_lock);
    bool ok = skip || WritePiece(piece);
    DWORD error = ok ? 0 : LastWriteError();
    EnterCriticalSection(&m_lock);
    if (!ok) {
      m_failed = true;
      if (!m_error) m_error = error;
    }
    m_next = (m_next + 1) % kPieces;
    --m_queued;
    WakeConditionVariable(&m_written);
  }
  LeaveCriticalSection(&m_lock);
}
