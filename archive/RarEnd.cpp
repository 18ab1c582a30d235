// The end-of-archive block of RAR 4 and RAR 5, looked for where libarchive stopped reading.
#include "archive/RarEnd.h"

#include <zlib.h>

#include <cstdint>

#include "archive/Rv7zOpenCallBack.h"

namespace {

const int kWindow = 32;  // bytes looked at before the stop (end blocks are 7 to 20 bytes)

unsigned Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

std::uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// RAR 4: CRC16 (low half of the CRC32 from the type on), type 0x7B, flags, size.
int Rar4EndBlockSize(const unsigned char* p, int room) {
  if (room < 7 || p[2] != 0x7B) return 0;
  int size = static_cast<int>(Le16(p + 5));
  if (size < 7 || size > room) return 0;
  std::uint32_t crc = crc32(0, p + 2, static_cast<uInt>(size - 2));
  return (crc & 0xFFFF) == Le16(p) ? size : 0;
}

// A RAR 5 variable-length number; 0 when it does not fit in room.
int ReadVint(const unsigned char* p, int room, std::uint64_t* value) {
  *value = 0;
  for (int i = 0; i < room && i < 10; ++i) {
    *value |= static_cast<std::uint64_t>(p[i] & 0x7F) << (7 * i);
    if (!(p[i] & 0x80)) return i + 1;
  }
  return 0;
}

// RAR 5: CRC32 of what follows it, header size, header type 5, flags.
int Rar5EndBlockSize(const unsigned char* p, int room) {
  if (room < 7) return 0;
  std::uint64_t size = 0, type = 0;
  int n = ReadVint(p + 4, room - 4, &size);
  if (n == 0 || size == 0 || size > static_cast<std::uint64_t>(room - 4 - n)) return 0;
  if (ReadVint(p + 4 + n, static_cast<int>(size), &type) == 0 || type != 5) return 0;
  std::uint32_t crc = crc32(0, p + 4, static_cast<uInt>(n + size));
  return crc == Le32(p) ? 4 + n + static_cast<int>(size) : 0;
}

}  // namespace

bool ReachedArchiveEnd(struct archive* reader, CRv7zOpenCallBack& input) {
  int format = archive_format(reader);
  bool rar5 = format == ARCHIVE_FORMAT_RAR_V5;
  if (!rar5 && (format & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_RAR) return true;
  // Where the reader stopped: right after the RAR 4 end block, inside the RAR 5 one.
  la_int64_t stop = archive_filter_bytes(reader, 0);
  la_int64_t from = stop > kWindow ? stop - kWindow : 0;
  unsigned char bytes[2 * kWindow];
  int got = static_cast<int>(input.ReadAt(from, bytes, sizeof bytes));
  int at = static_cast<int>(stop - from);
  for (int start = 0; start < at && start < got; ++start) {
    int size = rar5 ? Rar5EndBlockSize(bytes + start, got - start)
                    : Rar4EndBlockSize(bytes + start, got - start);
    if (size > 0 && start + size >= at) return true;
  }
  // RAR 4 may leave the block out (WinRAR's -en): then nothing may follow where the reader
  // stopped, or it stopped on a block header cut short. RAR 5 always writes the block.
  return !rar5 && got == at;
}
