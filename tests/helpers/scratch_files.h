// Scratch files for the helpers' tests: sparse files of any size and narrow forms of paths.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace helperstest {

// Creates (or replaces) a file of the given size without writing its bytes: they read as zeros
// and take no disk space. False when the file cannot be made.
bool MakeSparseFile(const std::wstring& path, uint64_t size);
// A folder for a large sparse scratch file: the host's memory file system where Wine reaches
// one (its holes read back without filling the page cache), else the given scratch folder.
std::wstring SparseScratchFolder(const std::wstring& fallback);
// Writes bytes at an offset of an existing file; false on failure.
bool WriteAt(const std::wstring& path, uint64_t offset, const std::string& bytes);
// Makes link a junction or symbolic link to the folder target: a junction where the system
// makes one, else a symbolic link made natively by the host (Wine reports those as reparse
// points). False when neither can be made.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);
// Makes link a symbolic link to the file target: made natively by the host under Wine (which shows
// it as the file it points to), by the system elsewhere. False when it cannot be made.
bool MakeFileLink(const std::wstring& link, const std::wstring& target);
// Removes a link made by MakeFolderLink or MakeFileLink, leaving its target; silent when there is
// none.
void RemoveLink(const std::wstring& link);
// Removes a link made by MakeFolderLink, leaving its target; silent when there is none.
void RemoveFolderLink(const std::wstring& link);
// A link made for one test and removed when it ends, so that the next run starts from a clean
// scratch folder: ScopedFolderLink (MakeFolderLink) or ScopedFileLink (MakeFileLink).
class ScopedLink {
 public:
  ~ScopedLink() { RemoveLink(link_); }
  ScopedLink(const ScopedLink&) = delete;
  ScopedLink& operator=(const ScopedLink&) = delete;
  bool made() const { return made_; }

 protected:
  ScopedLink(const std::wstring& link, bool made) : link_(link), made_(made) {}

 private:
  std::wstring link_;
  bool made_;
};
class ScopedFolderLink : public ScopedLink {
 public:
  ScopedFolderLink(const std::wstring& link, const std::wstring& target)
      : ScopedLink(link, MakeFolderLink(link, target)) {}
};
class ScopedFileLink : public ScopedLink {
 public:
  ScopedFileLink(const std::wstring& link, const std::wstring& target)
      : ScopedLink(link, MakeFileLink(link, target)) {}
};
// True when running under Wine.
bool IsWine();
// The names in a folder ("." and ".." left out), in the order the folder search gives them.
std::vector<std::wstring> ListNames(const std::wstring& dir);
// The path in the ANSI code page, as the narrow helpers take it.
std::string Narrow(const std::wstring& path);

}  // namespace helperstest
