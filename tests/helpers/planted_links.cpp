// The scratch folder with planted links that the confirmed-change tests share.
#include "planted_links.h"

#include <winsock2.h>
#include <windows.h>

#include <vector>

#include "test_paths.h"

namespace helperstest {

// These are the link names under inside, matching the paths the constructor gives the three links.
const wchar_t PlantedLinks::kUp[] = L"uplink";
const wchar_t PlantedLinks::kFile[] = L"flink";
const wchar_t PlantedLinks::kFolder[] = L"dlink";

namespace {

// This builds the targets the links point to. base_ is declared before the links, so Prepared
// runs, and outside\keep.txt exists, before any link member is constructed. Results of
// CreateDirectoryW are not checked.
std::wstring Prepared(const std::string& name) {
  std::wstring base = rvtest::FreshDir(name);
  std::wstring outside = base + L"\\outside";
  CreateDirectoryW(outside.c_str(), nullptr);
  CreateDirectoryW((outside + L"\\tree").c_str(), nullptr);
  rvtest::WriteFileBytes(outside + L"\\keep.txt", "keep");
  rvtest::WriteFileBytes(outside + L"\\tree\\t.txt", "tree");
  CreateDirectoryW((base + L"\\inside").c_str(), nullptr);
  return base;
}

}  // namespace

PlantedLinks::PlantedLinks(const std::string& name)
    : base_(Prepared(name)),
      up_(base_ + L"\\inside\\uplink", base_ + L"\\outside"),
      folder_(base_ + L"\\inside\\dlink", base_ + L"\\outside"),
      file_(base_ + L"\\inside\\flink", base_ + L"\\outside\\keep.txt") {}

// The top level is compared as a set because listing order is not relied on. The tree listing must
// be exactly one name, and both files must keep their original bytes.
bool PlantedLinks::OutsideUntouched() const {
  std::vector<std::wstring> top = ListNames(outside()), tree = ListNames(outside() + L"\\tree");
  return std::set<std::wstring>(top.begin(), top.end()) == std::set<std::wstring>{L"keep.txt", L"tree"} &&
         tree == std::vector<std::wstring>{L"t.txt"} &&
         rvtest::ReadFileBytes(outside() + L"\\keep.txt") == "keep" &&
         rvtest::ReadFileBytes(outside() + L"\\tree\\t.txt") == "tree";
}

}  // namespace helperstest
