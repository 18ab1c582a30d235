// Files with known hashes and a recording timing sink for the verification tests.
#include "verify_support.h"

#include "helpers/FileHash.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

namespace apptest {

std::string Content(int seed, size_t size) {
  std::string out(size, '\0');
  uint32_t x = 2463534242u + seed * 7919u;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

uint32_t HashOf(const std::wstring& path) { return GetFileHash(WStringToString(path).c_str()); }

PartRecord ListedAs(const std::string& name, const std::wstring& path) {
  PartRecord record;
  record.strName = name;
  record.dSize = static_cast<double>(rvtest::ReadFileBytes(path).size());
  record.dwHash = HashOf(path);
  return record;
}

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
