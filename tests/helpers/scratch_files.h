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
// Removes a link made by MakeFolderLink, leaving its target; silent when there is none.
void RemoveFolderLink(const std::wstring& link);
// A link made by MakeFolderLink for one test and removed when it ends, so that the next run
// starts from a clean scratch folder.
class ScopedFolderLink {
 public:
  ScopedFolderLink(const std::wstring& link, const std::wstring& target)
      : link_(link), made_(MakeFolderLink(link, target)) {}
  ~ScopedFolderLink() { RemoveFolderLink(link_); }
  ScopedFolderLink(const ScopedFolderLink&) = delete;
  ScopedFolderLink& operator=(const ScopedFolderLink&) = delete;
  bool made() const { return made_; }

 private:
  std::wstring link_;
  bool made_;
};
// True when running under Wine.
bool IsWine();
// The names in a folder ("." and ".." left out), in the order the folder search gives them.
std::vector<std::wstring> ListNames(const std::wstring& dir);
// The path in the ANSI code page, as the narrow helpers take it.
std::string Narrow(const std::wstring& path);

}  // namespace helperstest
