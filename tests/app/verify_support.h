// Shared pieces of the verification tests: files with known hashes and a recording timing sink.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/CheckTiming.h"
#include "app/PartRecord.h"

namespace apptest {

// Bytes that differ from file to file.
std::string Content(int seed, size_t size);
// The block-wise hash of a file's bytes, as the part list gives it.
uint32_t HashOf(const std::wstring& path);
// A record listing name with the size and hash of the file at path.
PartRecord ListedAs(const std::string& name, const std::wstring& path);

// Collects the timing reports of computed hashes.
class TimingRecorder {
 public:
  CheckTimingSink Sink();
  std::vector<std::string> Names() const;
  size_t Count() const;

 private:
  mutable std::mutex m_lock;
  std::vector<std::string> m_names;
};

}  // namespace apptest
