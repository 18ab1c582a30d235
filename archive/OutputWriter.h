// Writes the output files of an extraction on a thread of its own, in large pieces, so that
// the disk writes (under Wine each one a call into the server) overlap the decoding.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstddef>
#include <vector>

class COutputWriter {
 public:
  COutputWriter();
  // Waits for the writing thread to finish what it was handed.
  ~COutputWriter();
  COutputWriter(const COutputWriter&) = delete;
  COutputWriter& operator=(const COutputWriter&) = delete;

  // Starts writing to file (which the caller keeps and closes); the previous file must be
  // finished. The first call starts the thread; without one, pieces are written in place.
  void Begin(HANDLE file);
  // Copies data into the current piece and hands full pieces to the thread. False once a
  // write of the file has failed.
  bool Write(const void* data, size_t size);
  // Hands over the last piece and waits until the whole file is written; false when any
  // write of it failed. The file may then be stamped and closed.
  bool Finish();
  // The system's error of the write that failed (0 before any failure of this file).
  DWORD Error();

 private:
  struct Piece {
    std::vector<char> bytes;
    size_t used = 0;
  };
  static const size_t kPieces = 4;

  static unsigned __stdcall ThreadMain(void* self);
  void Run();
  bool Submit();
  bool WritePiece(const Piece& piece);

  bool m_started;
  HANDLE m_thread;  // null when no thread could be started
  CRITICAL_SECTION m_lock;
  CONDITION_VARIABLE m_handedOver;  // a piece is waiting, or the thread must end
  CONDITION_VARIABLE m_written;     // a piece was written
  Piece m_pieces[kPieces];
  HANDLE m_file;
  size_t m_filling;  // the piece being filled (the caller's own)
  size_t m_next;     // the oldest piece handed over
  size_t m_queued;   // pieces handed over and not yet written
  bool m_failed;
  DWORD m_error;  // of the failed write, under m_lock
  bool m_stop;
};
