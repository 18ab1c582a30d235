// A program's path held open from its drive's root down to the program, and judged: can anyone but
// the administrators change any level of it? Any thread.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

// Holds the levels of one program's path while it is judged and started.
class AdminOnlyChain {
 public:
  AdminOnlyChain() = default;
  ~AdminOnlyChain();  // lets the levels go
  AdminOnlyChain(const AdminOnlyChain&) = delete;
  AdminOnlyChain& operator=(const AdminOnlyChain&) = delete;

  // Opens every level of `program` (a full path "X:\folder\...\name", backslashes only), from the
  // drive's root down, each itself even when it is a link, and holds them all open without write
  // or delete sharing until this object goes, so that none can be renamed, removed or replaced
  // meanwhile. True when every level opened, none is a reparse point, each handle's final path
  // is the level meant (no drive letter, link or short name leading elsewhere), the volume keeps
  // persistent ACLs (not FAT or exFAT), and OnlyAdministratorsCanChange holds for each level:
  // the program and its folder in the own role, the levels above as upper ones. Otherwise false
  // (the levels that opened stay held all the same) and Why() says which level failed and why.
  // Call once.
  bool Hold(const std::wstring& program);
  const std::string& Why() const { return m_why; }

 private:
  std::vector<HANDLE> m_levels;
  std::string m_why;
};

// Test seam: descriptors (SDDL) that stand in for what the levels answer, and a volume without
// persistent ACLs; each null member leaves the level's own answer. The product installs none, so
// that it costs one load; the levels are opened and checked for links and their paths all the same.
struct AdminOnlyChainPretence {
  const wchar_t* upperSddl;   // every level above the program's folder
  const wchar_t* folderSddl;  // the program's folder
  const wchar_t* fileSddl;    // the program
  bool noPersistentAcls;      // the volume answers without FILE_PERSISTENT_ACLS
};
inline std::atomic<const AdminOnlyChainPretence*> g_adminOnlyChainPretence{nullptr};
