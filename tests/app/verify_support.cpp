// Files with known hashes and a recording timing sink for the verification tests.
#include "verify_support.h"

#include "helpers/FileHash.h"
#include "helpers/StringConv.h"
#include "test_data.h"
#include "test_paths.h"

namespace apptest {

// The seed selects the byte pattern, so two different seeds of the same size give two files whose
// hashes differ.
std::string Content(int seed, size_t size) { return rvtest::MixedBytes(size, static_cast<uint32_t>(seed)); }

// GetFileHash takes a narrow path, so the wide path is converted first.
uint32_t HashOf(const std::wstring& path) { return GetFileHash(WStringToString(path).c_str()); }

// The record is built from the file's current bytes, so it matches that file until the file
// changes.
PartRecord ListedAs(const std::string& name, const std::wstring& path) {
  PartRecord record;
  record.strName = name;
  record.dSize = static_cast<double>(rvtest::ReadFileBytes(path).size());
  record.dwHash = HashOf(path);
  return record;
}

// The lambda keeps this, so the recorder must outlive every verifier that holds the sink; the lock
// lets many hashing threads report at once.
CheckTimingSink TimingRecorder::Sink() {
  return [this](const CheckTimingEvent& event) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_names.push_back(event.name);
  };
}

std::vector<std::string> TimingRecorder::Names() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_names;
}

size_t TimingRecorder::Count() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_names.size();
}

}  // namespace apptest
