// Writing, checking, reading and updating the resume log of a segmented download.
#include "down/ResumeLog.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "down/ConfirmedOpen.h"
#include "down/DownGlobals.h"
#include "down/DownLog.h"
#include "down/DownSegment.h"
#include "helpers/ConfirmedFile.h"

// The open log and the latest record written for each range, so that the whole log can be
// rebuilt when one record changes its length.
struct ResumeLog {
  HANDLE hFile;
  std::vector<DownSegment*> ranges;
  std::vector<std::string> records;
};

namespace {

// A log larger than this is not one of ours (a record is at most kMaxSegmentRecord bytes).
const uint32_t kMaxLogBytes = 16u << 20;
const int kOffsetField = 16;

template <typename T>
void Put(char*& out, T value) {
  memcpy(out, &value, sizeof value);
  out += sizeof value;
}

template <typename T>
T Get(const char*& in) {
  T value;
  memcpy(&value, in, sizeof value);
  in += sizeof value;
  return value;
}

void PutText(char*& out, const char* text) {
  size_t n = strlen(text) + 1;
  memcpy(out, text, n);
  out += n;
}

// Copies a NUL-terminated string of at most `available` bytes into a field; false when it has
// no NUL there or does not fit.
bool GetText(const char*& in, const char* end, char* field, size_t fieldSize) {
  const void* nul = memchr(in, '\0', end - in);
  if (!nul) return false;
  size_t n = static_cast<const char*>(nul) - in + 1;
  if (n > fieldSize) return false;
  memcpy(field, in, n);
  in += n;
  return true;
}

std::string LogPath(const char* outputPath) { return std::string(outputPath) + ".dat"; }

bool WriteAt(HANDLE file, long offset, const std::string& bytes) {
  if (SetFilePointer(file, offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

std::string RecordOf(const DownSegment* range) {
  char buffer[kMaxSegmentRecord];
  return std::string(buffer, WriteSegmentRecord(buffer, range));
}

// Lays the records out one after the other from offset 8, giving each range (and its record)
// its offset, and writes the whole log. Called under g_csLogFile.
bool WriteWholeLog(ResumeLog* log) {
  std::string file(8, '\0');
  uint32_t count = static_cast<uint32_t>(log->records.size());
  memcpy(&file[4], &count, 4);
  for (size_t i = 0; i < log->records.size(); ++i) {
    int32_t offset = static_cast<int32_t>(file.size());
    memcpy(&log->records[i][kOffsetField], &offset, 4);
    log->ranges[i]->nRecordOffset = offset;
    file += log->records[i];
  }
  uint32_t bytes = static_cast<uint32_t>(file.size() - 4);
  memcpy(&file[0], &bytes, 4);
  return WriteAt(log->hFile, 0, file) && SetEndOfFile(log->hFile);
}

void AttachLog(ResumeLog* log, DownSegment* range, int index) {
  range->pLog = log;
  range->hLog = log->hFile;
  range->nLogIndex = index;
}

// Reads the whole log file: false when it is short, empty or larger than a log can be.
bool ReadLogBytes(HANDLE file, std::string* bytes) {
  uint32_t count = 0;
  DWORD got = 0;
  if (!ReadFile(file, &count, 4, &got, nullptr) || got != 4) return false;
  if (count < 4 || count > kMaxLogBytes) return false;
  bytes->resize(count);
  if (!ReadFile(file, &(*bytes)[0], count, &got, nullptr) || got != count) return false;
  char extra;
  return ReadFile(file, &extra, 1, &got, nullptr) && got == 0;  // nothing after the last record
}

// Whether the loaded ranges describe this download: in order, without gap or overlap, from 0
// to the remote size, each consistent in itself and with the bytes the file holds.
bool RangesFit(const std::vector<DownSegment*>& ranges, long long remoteSize, long long fileSize) {
  long long next = 0;
  for (const DownSegment* r : ranges) {
    bool complete = r->Complete();
    if (r->llStart != next || r->llLength < 0 || r->llDone < 0 || r->llDone > r->llLength) {
      return false;
    }
    if (r->nActive == 0 && !complete) return false;
    if (r->llDone > 0 && r->llStart + r->llDone > fileSize) return false;
    // Only a range that still has bytes to fetch needs a mirror it can be fetched from.
    if (!complete && (!r->Transfers() || r->nPort < 0 ||
                      r->nPort > 65535 || r->nReadSize <= 0 || r->nReadSize > (16 << 20))) {
      return false;
    }
    next = r->llStart + r->llLength;
  }
  return !ranges.empty() && next == remoteSize;
}

void FreeRanges(std::vector<DownSegment*>* ranges) {
  for (DownSegment* r : *ranges) delete r;
  ranges->clear();
}

}  // namespace

int WriteSegmentRecord(char* buffer, const DownSegment* range) {
  char* out = buffer;
  Put<int32_t>(out, range->nActive);
  Put<int32_t>(out, range->nProtocol);
  Put<int32_t>(out, range->nEntryId);
  Put<int32_t>(out, range->nSegId);
  Put<int32_t>(out, range->nRecordOffset);
  Put<int64_t>(out, range->llStart);
  Put<int64_t>(out, range->llLength);
  Put<int64_t>(out, __atomic_load_n(&range->llDone, __ATOMIC_RELAXED));
  PutText(out, range->szHost);
  PutText(out, range->szUrlPath);
  PutText(out, range->szUser);
  PutText(out, range->szPassword);
  Put<int32_t>(out, range->nPort);
  Put<int32_t>(out, range->nReadSize);
  return static_cast<int>(out - buffer);
}

int ReadSegmentRecord(const char* source, int available, DownSegment** range) {
  *range = nullptr;
  if (available < 56) return 0;
  const char* in = source;
  const char* end = source + available;
  DownSegment* r = new DownSegment();
  r->nActive = Get<int32_t>(in);
  r->nProtocol = Get<int32_t>(in);
  r->nEntryId = Get<int32_t>(in);
  r->nSegId = Get<int32_t>(in);
  r->nRecordOffset = Get<int32_t>(in);
  r->llStart = Get<int64_t>(in);
  r->llLength = Get<int64_t>(in);
  r->llDone = Get<int64_t>(in);
  if (!GetText(in, end, r->szHost, sizeof r->szHost) ||
      !GetText(in, end, r->szUrlPath, sizeof r->szUrlPath) ||
      !GetText(in, end, r->szUser, sizeof r->szUser) ||
      !GetText(in, end, r->szPassword, sizeof r->szPassword) || end - in < 8) {
    delete r;
    return 0;
  }
  r->nPort = Get<int32_t>(in);
  r->nReadSize = Get<int32_t>(in);
  *range = r;
  return static_cast<int>(in - source);
}

bool createlog(const char* outputPath, const std::vector<DownSegment*>& ranges) {
  WriteLog("createlog");
  // Not truncated on opening: the whole log is written from its start and cut after its last record.
  HANDLE file = OpenOrCreateConfirmed(LogPath(outputPath).c_str(), GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;  // its error stands
  ResumeLog* log = new ResumeLog{file, ranges, {}};
  EnterCriticalSection(&g_csLogFile);
  for (size_t i = 0; i < ranges.size(); ++i) log->records.push_back(RecordOf(ranges[i]));
  bool written = WriteWholeLog(log);
  if (written) {
    for (size_t i = 0; i < ranges.size(); ++i) AttachLog(log, ranges[i], static_cast<int>(i));
  }
  LeaveCriticalSection(&g_csLogFile);
  if (!written) {
    for (DownSegment* r : ranges) r->nRecordOffset = 0;
    CloseHandle(file);
    delete log;
  }
  return written;
}

bool loadlog(const char* outputPath, long long remoteSize, long long fileSize,
             std::vector<DownSegment*>* ranges) {
  WriteLog("loadlog");
  ranges->clear();
  HANDLE file = CreateFileConfirmed(LogPath(outputPath), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return false;

  EnterCriticalSection(&g_csLogFile);
  std::string bytes;
  bool fits = ReadLogBytes(file, &bytes);
  uint32_t count = 0;
  if (fits) {
    memcpy(&count, bytes.data(), 4);
    fits = count >= 1 && count <= (bytes.size() - 4) / 56;
  }
  ResumeLog* log = new ResumeLog{file, {}, {}};
  size_t at = 4;  // offsets within bytes; the file has 4 more in front
  for (uint32_t i = 0; fits && i < count; ++i) {
    DownSegment* range = nullptr;
    int n = ReadSegmentRecord(bytes.data() + at, static_cast<int>(bytes.size() - at), &range);
    fits = n > 0 && range->nRecordOffset == static_cast<int>(at + 4);
    if (range) ranges->push_back(range);
    if (fits) log->records.push_back(bytes.substr(at, n));
    at += n;
  }
  fits = fits && at == bytes.size() && RangesFit(*ranges, remoteSize, fileSize);
  if (fits) {
    log->ranges = *ranges;
    for (size_t i = 0; i < ranges->size(); ++i) AttachLog(log, (*ranges)[i], static_cast<int>(i));
  }
  LeaveCriticalSection(&g_csLogFile);
  if (!fits) {
    FreeRanges(ranges);
    CloseHandle(file);
    delete log;
  }
  return fits;
}

bool updatelog(DownSegment* range) {
  ResumeLog* log = range->pLog;
  if (!log) return true;
  EnterCriticalSection(&g_csLogFile);
  std::string record = RecordOf(range);
  std::string& slot = log->records[range->nLogIndex];
  bool ok;
  if (record.size() == slot.size()) {
    slot = record;
    ok = WriteAt(log->hFile, range->nRecordOffset, record);
  } else {
    slot = record;
    ok = WriteWholeLog(log);
  }
  LeaveCriticalSection(&g_csLogFile);
  return ok;
}

void closelog(const std::vector<DownSegment*>& ranges) {
  ResumeLog* log = ranges.empty() ? nullptr : ranges[0]->pLog;
  if (!log) return;
  CloseHandle(log->hFile);
  for (DownSegment* r : log->ranges) {
    r->pLog = nullptr;
    r->hLog = nullptr;
  }
  delete log;
}

void deletelog(const char* outputPath) { DeleteFileConfirmed(LogPath(outputPath)); }
