// The temporary asset folder follows the temporary folder the system gives the program.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "helpers/TempAssetFolder.h"
#include "temp_folder_at.h"
#include "test_paths.h"

namespace {

using helperstest::TempFolderAt;

bool IsFolder(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TEST(GetTempAssetFolder, IsLumoraUnderTheTemporaryFolderAndExists) {
  std::wstring temp = rvtest::FreshDir("temp_asset");
  // The trailing backslash is tried too, so the expected path must come out the same without a
  // doubled separator.
  for (const std::wstring& given : {temp, temp + L"\\"}) {
    // TMP is redirected for this loop round only. The destructor restores it before the next given
    // value.
    TempFolderAt redirect(given);
    std::wstring expected = temp + L"\\Lumora\\";
    EXPECT_EQ(expected, GetTempAssetFolder());
    EXPECT_TRUE(IsFolder(expected));
    // A second call returns the same path once the folder exists.
    EXPECT_EQ(expected, GetTempAssetFolder()) << "a second call finds it there";
  }
}

TEST(GetTempAssetFolder, GivesThePathEvenWhenItCannotBeCreated) {
  // Because absent itself is never created, the Lumora folder beneath it cannot be made, yet the
  // path must still come back.
  std::wstring temp = rvtest::FreshDir("temp_asset_missing") + L"\\absent";
  TempFolderAt redirect(temp);
  EXPECT_EQ(temp + L"\\Lumora\\", GetTempAssetFolder());
  EXPECT_FALSE(IsFolder(temp + L"\\Lumora"));
}
