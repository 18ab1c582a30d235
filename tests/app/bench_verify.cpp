// Benchmark program of bench.verify (run by bench_verify.py): the block hash alone over the
// bytes of the bench files, the verification of the archive, of the parts all at once, and of
// the parts again (answered by the cache). Prints "BENCH name seconds bytes" lines.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CheckThreads.h"
#include "helpers/FileHash.h"
#include "helpers/StringConv.h"
#include "test_data.h"
#include "test_paths.h"

namespace {

struct BenchFile {
  std::string name;
  std::wstring path;
  uint64_t size = 0;
};

// The file's block hash computed over memory: the file is read in large chunks outside the
// clock, only the hashing is timed (*seconds grows by it).
uint32_t HashInMemory(const BenchFile& file, double* seconds) {
  const size_t kChunk = 64 << 20, kBlock = 65536;
  static std::vector<char> buffer(kChunk);
  HANDLE h = CreateFileW(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, h);
  uint32_t hash = static_cast<uint32_t>(file.size);
  for (uint64_t at = 0; at < file.size;) {
    DWORD want = static_cast<DWORD>(std::min<uint64_t>(kChunk, file.size - at)), got = 0;
    if (!ReadFile(h, buffer.data(), want, &got, nullptr) || got != want) break;
    double t0 = rvtest::Now();
    for (size_t off = 0; off < got; off += kBlock) {
      int n = static_cast<int>(std::min<size_t>(kBlock, got - off));
      hash = SuperFastHash(buffer.data() + off, n, hash);
    }
    *seconds += rvtest::Now() - t0;
    at += got;
  }
  CloseHandle(h);
  return hash;
}

unsigned __stdcall DoNothing(void*) { return 0; }

TEST(BenchVerify, Figures) {
  const char* folder = std::getenv("RV_BENCH_VERIFY_DIR");
  ASSERT_NE(nullptr, folder) << "run through bench_verify.py";
  std::wstring dir = rvtest::WinPath(folder);
  std::vector<BenchFile> files;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    BenchFile f;
    f.name = WStringToString(found.cFileName);
    f.path = dir + L"\\" + found.cFileName;
    f.size = (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    files.push_back(f);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  ASSERT_GT(files.size(), 1u);

  PartRecords parts;
  double hashSeconds = 0;
  uint64_t archiveBytes = 0, partBytes = 0;
  for (const BenchFile& f : files) {
    PartRecord r;
    r.strName = f.name;
    r.dSize = double(f.size);
    r.dwHash = HashInMemory(f, &hashSeconds);
    parts.push_back(r);
    (f.name == "lumora.7z" ? archiveBytes : partBytes) += f.size;
  }
  printf("BENCH hash_alone %.3f %llu\n", hashSeconds, (unsigned long long)(archiveBytes + partBytes));

  FileHashCache cache;
  FileVerifier verifier(parts, cache);
  double t0 = rvtest::Now();
  for (const BenchFile& f : files) {
    if (f.name == "lumora.7z") {
      EXPECT_TRUE(verifier.VerifyFile(StringToWString(f.name), f.path));
    }
  }
  printf("BENCH verify_archive %.3f %llu\n", rvtest::Now() - t0, (unsigned long long)archiveBytes);

  for (const char* round : {"verify_parts", "verify_parts_again"}) {
    std::vector<VerifySlot> slots;
    for (const BenchFile& f : files) {
      if (f.name == "lumora.7z") continue;
      VerifySlot s;
      s.name = StringToWString(f.name);
      s.path = f.path;
      s.verifier = &verifier;
      slots.push_back(s);
    }
    std::vector<void*> args;
    for (VerifySlot& s : slots) args.push_back(&s);
    double t1 = rvtest::Now();
    RunThreadGroup(VerifyThread, args);
    double seconds = rvtest::Now() - t1;
    for (const VerifySlot& s : slots) EXPECT_EQ(1, s.result) << WStringToString(s.name);
    printf("BENCH %s %.6f %llu\n", round, seconds, (unsigned long long)partBytes);
  }
  // The floor of a group: as many threads that do nothing, started and awaited the same way.
  std::vector<void*> idle(files.size() - 1, nullptr);
  double t2 = rvtest::Now();
  RunThreadGroup(DoNothing, idle);
  printf("BENCH threads_alone %.6f %llu\n", rvtest::Now() - t2, (unsigned long long)partBytes);
  fflush(stdout);
}

}  // namespace
