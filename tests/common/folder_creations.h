// Records every folder this test program asks the system to create (CreateDirectoryW and
// CreateDirectoryA, through the program's import table) with the security descriptor it gave,
// so a test sees what each creation was handed even where the system keeps no descriptor (Wine).
#pragma once
#include <string>
#include <vector>

namespace rvtest {

struct FolderCreation {
  std::wstring path;
  bool wide = true;      // CreateDirectoryW (else CreateDirectoryA)
  std::wstring rights;   // the descriptor given, as SDDL (owner and DACL); "" for none
  bool made = false;     // the call's result
};

// Records while it lives (one recorder at a time; calls from any thread are recorded).
class FolderCreations {
 public:
  FolderCreations();
  ~FolderCreations();
  FolderCreations(const FolderCreations&) = delete;
  FolderCreations& operator=(const FolderCreations&) = delete;

  // False when the import table could not be patched (the recording then sees nothing).
  bool Hooked() const { return hooked_; }
  std::vector<FolderCreation> Calls() const;
  // The calls that made a folder.
  std::vector<FolderCreation> Made() const;

 private:
  bool hooked_;
};

}  // namespace rvtest
