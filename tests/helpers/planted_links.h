// A scratch folder with links planted where a user could plant them, for the tests of the
// confirmed file changes: a folder outside with a file to keep, and inside a folder link used as a
// level above, a link to the kept file and a folder link named as a file.
#pragma once
#include <set>
#include <string>

#include "scratch_files.h"

namespace helperstest {

class PlantedLinks {
 public:
  explicit PlantedLinks(const std::string& name);
  bool made() const { return up_.made() && file_.made() && folder_.made(); }
  const std::wstring& base() const { return base_; }
  // base\outside: keep.txt ("keep") and the folder tree\ with tree\t.txt ("tree").
  std::wstring outside() const { return base_ + L"\\outside"; }
  // base\inside: a real folder, holding the links.
  std::wstring inside() const { return base_ + L"\\inside"; }
  std::wstring At(const std::wstring& relative) const { return inside() + L"\\" + relative; }
  // True when outside holds exactly what it was given, unchanged.
  bool OutsideUntouched() const;

  // inside\uplink -> outside, inside\flink -> outside\keep.txt, inside\dlink -> outside.
  static const wchar_t kUp[], kFile[], kFolder[];

 private:
  std::wstring base_;
  ScopedFolderLink up_, folder_;
  ScopedFileLink file_;
};

}  // namespace helperstest
