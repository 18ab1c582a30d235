// Fixture paths, the recording callback and the tree comparison of the extraction tests.
#include "archive_test_support.h"

#include <sstream>

#include "test_paths.h"

namespace archtest {

// Resolves the name below the fixture folder of the build tree through rvtest::BuildPath, so
// "arc/x.7z" names tests/archive/fixtures/arc/x.7z there.
std::wstring Fixture(const std::string& relative) {
  return rvtest::BuildPath("tests/archive/fixtures/" + relative);
}

// Two passes: the first asks for the length with its terminator (n), the string gets n-1
// characters, and the second fills it. Empty input gives n 1 and a failed first call gives n 0,
// and both leave the result empty.
std::string Ansi(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &s[0], n, nullptr, nullptr);
  return s;
}

// Each override appends to calls in the order the adapter calls it, and the tests check that
// order.
void RecordingCallback::SetTotal(UInt64 total) {
  Call c;
  c.kind = Call::kTotal;
  c.value = total;
  calls.push_back(c);
}

// done must point to a value. S_OK lets the extraction go on.
HRESULT RecordingCallback::SetCompleted(const UInt64* done) {
  Call c;
  c.kind = Call::kCompleted;
  c.value = *done;
  calls.push_back(c);
  return S_OK;
}

// Records nothing, so it never appears in calls.
void RecordingCallback::Reserved(UInt32) {}

void RecordingCallback::FileDone(const wchar_t* fullPath) {
  Call c;
  c.kind = Call::kFileDone;
  c.path = fullPath;
  // Exclusive access succeeds only when the extraction has closed the item. A folder stays held
  // (shared, never deleted or renamed) by the walk that made it until the process ends.
  DWORD attributes = GetFileAttributesW(fullPath);
  // A file is opened with no sharing, so the open fails while any other handle is still open on
  // it. A folder allows read and write sharing, because the walk that made it keeps it open
  // shared. FILE_FLAG_BACKUP_SEMANTICS is needed for CreateFileW to open a folder at all.
  DWORD share = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                    ? FILE_SHARE_READ | FILE_SHARE_WRITE
                    : 0;
  HANDLE h = CreateFileW(fullPath, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    c.closed = true;
    LARGE_INTEGER size = {};
    GetFileSizeEx(h, &size);
    c.sizeOnDisk = size.QuadPart;
    CloseHandle(h);
  }
  calls.push_back(c);
}

// Paths of the FileDone calls in arrival order, with duplicates kept.
std::vector<std::wstring> RecordingCallback::FileDonePaths() const {
  std::vector<std::wstring> paths;
  for (const auto& c : calls)
    if (c.kind == Call::kFileDone) paths.push_back(c.path);
  return paths;
}

// Depth first walk: a folder's entry is stored before its contents, and keys are joined with
// backslashes. Only files have their bytes read. A folder that cannot be listed adds nothing.
static void ReadInto(const std::wstring& root, const std::wstring& rel,
                     std::map<std::wstring, TreeEntry>* out) {
  WIN32_FIND_DATAW fd;
  std::wstring dir = rel.empty() ? root : root + L"\\" + rel;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring path = rel.empty() ? name : rel + L"\\" + name;
    TreeEntry e;
    e.dir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    e.mtime = fd.ftLastWriteTime;
    e.attributes = fd.dwFileAttributes;
    if (!e.dir) e.bytes = rvtest::ReadFileBytes(root + L"\\" + path);
    (*out)[path] = e;
    if (e.dir) ReadInto(root, path, out);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

std::map<std::wstring, TreeEntry> ReadTree(const std::wstring& root) {
  std::map<std::wstring, TreeEntry> out;
  ReadInto(root, L"", &out);
  return out;
}

// Each expected entry gives at most one message, checked in order: missing, then kind, then bytes,
// then the time (files only, and only when times is set). Attributes are never compared. Extra
// entries in actual are listed afterwards.
std::string CompareTrees(const std::wstring& expected, const std::wstring& actual, bool times) {
  auto want = ReadTree(expected), got = ReadTree(actual);
  std::ostringstream diff;
  for (const auto& w : want) {
    auto g = got.find(w.first);
    std::string name = Ansi(w.first);
    if (g == got.end()) {
      diff << "missing " << name << "; ";
    } else if (g->second.dir != w.second.dir) {
      diff << "kind differs " << name << "; ";
    } else if (g->second.bytes != w.second.bytes) {
      diff << "bytes differ " << name << " (" << g->second.bytes.size() << " of "
           << w.second.bytes.size() << "); ";
    } else if (times && !w.second.dir &&
               CompareFileTime(&g->second.mtime, &w.second.mtime) != 0) {
      diff << "time differs " << name << "; ";
    }
  }
  for (const auto& g : got)
    if (!want.count(g.first)) diff << "extra " << Ansi(g.first) << "; ";
  // ReadTree of a missing folder is empty as well, so without this a missing fixture against an
  // empty output would count as equal.
  if (want.empty()) diff << "the expected tree is empty; ";
  return diff.str();
}

// True for any existing file or folder.
bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace archtest
