// The extraction driver over libarchive. A first pass over the headers refuses the whole
// archive before anything is written when an item is unsafe (a link, an encrypted item, a
// path leaving the output folder), a ZIP item's data cannot be decoded, or the archive ends
// early, and gives the unpacked total; the second pass extracts.
#include "archive/Extract.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "archive/ExtractConsole.h"
#include "archive/FolderPath.h"
#include "archive/ItemPath.h"
#include "archive/RarEnd.h"
#include "archive/Rv7zEctractCallback.h"
#include "archive/Rv7zOpenCallBack.h"
#include "helpers/StringConv.h"

namespace {

enum class ItemCheck { kExtract, kSkip, kRefuse };

// Progress goes to the caller at most once per this many bytes (and at the end): every
// report may become a posted window message.
const UInt64 kProgressStep = 1 << 20;

struct ReaderDeleter {
  void operator()(struct archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<struct archive, ReaderDeleter>;

// A reader of the formats the installer accepts, started on the archive file.
Reader OpenReader(CRv7zOpenCallBack& input) {
  Reader reader(archive_read_new());
  if (!reader) return nullptr;
  struct archive* a = reader.get();
  archive_read_support_format_7zip(a);
  // The central directory, not a scan of the local headers: it holds the items' attributes,
  // and a ZIP file cut short loses it and is refused instead of yielding the items before the cut.
  archive_read_support_format_zip_seekable(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_cab(a);
  // Names these formats store without a Unicode mark are in the OEM code page of the
  // Windows that made them, as Windows archivers read them. Named by number: libarchive
  // resolves "CP_OEMCP" through the C run-time locale, which is "C" in this program.
  char oem[16];
  std::snprintf(oem, sizeof oem, "CP%u", GetOEMCP());
  for (const char* format : {"zip", "rar", "cab"})
    archive_read_set_format_option(a, format, "hdrcharset", oem);
  if (!input.Attach(a)) return nullptr;
  return reader;
}

FILETIME ToFileTime(time_t seconds, long nanoseconds) {
  ULONGLONG ticks = (static_cast<ULONGLONG>(seconds) * 10000000ULL) + nanoseconds / 100 +
                    116444736000000000ULL;  // 100 ns ticks since 1601
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

std::wstring StoredPath(struct archive_entry* entry) {
  if (const wchar_t* w = archive_entry_pathname_w(entry)) return w;
  const char* narrow = archive_entry_pathname(entry);
  return narrow ? StringToWString(narrow) : L"";
}

// Describes one header; refuses links, special files, encrypted items and unsafe paths.
ItemCheck DescribeItem(struct archive_entry* entry, ExtractItem* item) {
  std::wstring stored = StoredPath(entry);
  const char* why = nullptr;
  mode_t type = archive_entry_filetype(entry);
  if (archive_entry_hardlink(entry) || archive_entry_hardlink_w(entry) || type == AE_IFLNK)
    why = "ERROR: Link items are not extracted: ";
  else if (type != AE_IFREG && type != AE_IFDIR)
    why = "ERROR: Special items are not extracted: ";
  else if (archive_entry_is_encrypted(entry))
    why = "ERROR: Encrypted items are not extracted: ";
  else if (!MakeSafeItemPath(stored.c_str(), &item->path))
    why = "ERROR: Item path leaves the output folder: ";
  if (why) {
    PrintErrorLine(why, stored);
    return ItemCheck::kRefuse;
  }
  item->isDir = type == AE_IFDIR;
  if (item->path.empty()) {
    if (item->isDir) return ItemCheck::kSkip;  // the output folder itself
    PrintErrorLine("ERROR: Item path leaves the output folder: ", stored);
    return ItemCheck::kRefuse;
  }
  item->sizeDefined = !item->isDir && archive_entry_size_is_set(entry);
  item->size = item->sizeDefined ? archive_entry_size(entry) : 0;
  item->mtimeDefined = archive_entry_mtime_is_set(entry) != 0;
  if (item->mtimeDefined)
    item->mtime = ToFileTime(archive_entry_mtime(entry), archive_entry_mtime_nsec(entry));
  unsigned long set = 0, clear = 0;
  archive_entry_fflags(entry, &set, &clear);
  item->attribDefined = true;
  item->attrib = set & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  if ((archive_entry_perm(entry) & 0222) == 0) item->attrib |= FILE_ATTRIBUTE_READONLY;
  return ItemCheck::kExtract;
}

// Whether the item's data can be decoded, where that is cheap to learn before extracting:
// a ZIP item is read on its own, so its first block tells (a method such as Deflate64 that
// libarchive cannot decode fails at once). Solid formats would have to decode everything.
bool FirstBlockDecodes(struct archive* a, const ExtractItem& item, const std::wstring& stored) {
  if (item.isDir || archive_format(a) != ARCHIVE_FORMAT_ZIP) return true;
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  if (archive_read_data_block(a, &block, &size, &offset) > ARCHIVE_FAILED) return true;
  PrintErrorLine("ERROR: Item data cannot be decoded: ", stored);
  return false;
}

// Why the reader stopped: the file could not be read, or memory ran out (not the archive's bytes),
// or its content.
Rv7zFailure ReadingCause(struct archive* a, const CRv7zOpenCallBack& input) {
  if (input.ReadFailed() || (a && archive_errno(a) == ENOMEM)) return Rv7zFailure::kReading;
  return Rv7zFailure::kArchive;
}

// A target that failed: by its system error, a full drive or something else in the way.
Rv7zFailure TargetCause(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? Rv7zFailure::kDriveFull : Rv7zFailure::kTarget;
}

// The first pass: false when the archive cannot be read or holds an item that is refused.
bool CheckItems(CRv7zOpenCallBack& input, UInt64* total, size_t* count, Rv7zFailure* cause) {
  Reader reader = OpenReader(input);
  *cause = ReadingCause(reader.get(), input);
  if (!reader) return false;
  *total = 0;
  *count = 0;
  struct archive_entry* entry = nullptr;
  for (;;) {
    int r = archive_read_next_header(reader.get(), &entry);
    if (r == ARCHIVE_EOF) {
      if (ReachedArchiveEnd(reader.get(), input)) return true;
      *cause = ReadingCause(reader.get(), input);
      return false;
    }
    if (r < ARCHIVE_WARN) {
      *cause = ReadingCause(reader.get(), input);
      return false;
    }
    ExtractItem item;
    ItemCheck check = DescribeItem(entry, &item);
    if (check == ItemCheck::kRefuse) {
      *cause = Rv7zFailure::kArchive;
      return false;
    }
    if (check == ItemCheck::kSkip) continue;
    if (!FirstBlockDecodes(reader.get(), item, StoredPath(entry))) {
      *cause = ReadingCause(reader.get(), input);
      return false;
    }
    *total += item.size;
    ++*count;
  }
}

// Copies the current item's data to its file; data that fails its check is written, and the
// item is then deleted by its result.
ItemResult CopyData(struct archive* a, const ExtractItem& item, CRv7zEctractCallback& extract,
                    UInt64* done, UInt64* reported) {
  UInt64 written = 0;
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int r = archive_read_data_block(a, &block, &size, &offset);
    if (r == ARCHIVE_EOF) {
      // Some readers (RAR 5) end an item cut short by the end of the file without an error.
      if (item.sizeDefined && written < item.size) return ItemResult::kUnexpectedEnd;
      return ItemResult::kOK;
    }
    if (r == ARCHIVE_FAILED) return ItemResult::kUnsupportedMethod;
    if (r < ARCHIVE_FAILED) return ItemResult::kUnexpectedEnd;
    if (size > 0 && !extract.Write(block, size)) return ItemResult::kWriteError;
    written += size;
    *done += size;
    if (*done - *reported >= kProgressStep) {
      *reported = *done;
      extract.SetCompleted(done);
    }
    if (r == ARCHIVE_WARN) return ItemResult::kDataError;  // a CRC or size mismatch
  }
}

// The second pass: every item onto disk, in archive order; *cause tells why it stopped.
int DecompressArchive(CRv7zOpenCallBack& input, const std::wstring& outDir, UInt64 total,
                      ISevenZipCallback* callback, Rv7zFailure* cause) {
  *cause = Rv7zFailure::kNone;
  if (!CreateFolderPath(outDir)) {
    *cause = TargetCause(GetLastError());
    PrintErrorLine("Can not create output directory: ", outDir);
    return 4;
  }
  Reader reader = OpenReader(input);
  if (!reader) {
    *cause = ReadingCause(reader.get(), input);
    return 4;
  }
  CRv7zEctractCallback extract(callback);
  extract.Init(outDir);
  extract.SetTotal(total);
  UInt64 done = 0, reported = 0;
  int result = 0;
  struct archive_entry* entry = nullptr;
  for (;;) {
    int r = archive_read_next_header(reader.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    ExtractItem item;
    if (r < ARCHIVE_WARN) {
      *cause = ReadingCause(reader.get(), input);
      result = 4;
      break;
    }
    ItemCheck check = DescribeItem(entry, &item);
    if (check == ItemCheck::kSkip) continue;
    if (check == ItemCheck::kRefuse) {
      *cause = Rv7zFailure::kArchive;
      result = 4;
      break;
    }
    if (!extract.GetStream(item)) {  // its place could not be made
      *cause = TargetCause(extract.TargetError());
      result = 4;
      break;
    }
    extract.PrepareOperation();
    ItemResult itemResult =
        item.isDir ? ItemResult::kOK : CopyData(reader.get(), item, extract, &done, &reported);
    if (!extract.SetOperationResult(itemResult)) {
      // Data that decoded well and still failed could not be written, flushed or closed.
      bool target = itemResult == ItemResult::kOK || itemResult == ItemResult::kWriteError;
      *cause = target ? TargetCause(extract.TargetError()) : ReadingCause(reader.get(), input);
      result = 4;
      break;
    }
  }
  if (result == 0 || done != reported) extract.SetCompleted(&done);
  return result;
}

}  // namespace

int Extract(const std::wstring& archivePath, const std::wstring& outDir, ISevenZipCallback* callback,
            Rv7zFailure* cause) {
  *cause = Rv7zFailure::kArchive;
  DWORD attributes = GetFileAttributesW(archivePath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 6;  // there is no such archive
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return 6;  // can't decompress a folder
  CRv7zOpenCallBack input;
  if (!input.Open(archivePath)) {
    // It is there: another program holds it, access is denied, or it is a link (kErrorLinkOnPath).
    *cause = Rv7zFailure::kReading;
    return 4;
  }
  UInt64 total = 0;
  size_t count = 0;
  if (!CheckItems(input, &total, &count, cause)) return 4;
  *cause = Rv7zFailure::kNone;
  if (count == 0) return 0;  // nothing to extract
  return DecompressArchive(input, outDir, total, callback, cause);
}
