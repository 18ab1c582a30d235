// Sorting a hashed file into its timing report by its name. Any thread (the check threads).
#include "app/CheckTiming.h"

bool CheckTimingFor(const std::wstring& path, CheckTimingEvent* event) {
  size_t slash = path.rfind(L'\\');
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  if (_wcsicmp(name.c_str(), L"lumora.7z") == 0) {
    *event = CheckTimingEvent{11, "DL_CheckT1", 0};
  } else if (name.compare(0, 4, L"data") == 0) {
    *event = CheckTimingEvent{14, "DL_CheckT4", 0};
  } else if (name.compare(0, 2, L"c3") == 0) {
    *event = CheckTimingEvent{15, "DL_CheckT5", 0};
  } else {
    return false;
  }
  return true;
}
