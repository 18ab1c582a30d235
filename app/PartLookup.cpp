// Looking a file up in the part list by its exact name: its expected hash and size.
#include "app/PartList.h"

#include "helpers/StringConv.h"

const PartRecord* FindPartRecord(const PartRecords& parts, const std::wstring& name) {
  std::string key = WStringToString(name);
  for (const PartRecord& record : parts)
    if (record.strName == key) return &record;
  return nullptr;
}

uint32_t GetExpectedHash(const PartRecords& parts, std::wstring name) {
  const PartRecord* record = FindPartRecord(parts, name);
  return record ? record->dwHash : 0;
}

double GetExpectedSize(const PartRecords& parts, std::wstring name) {
  const PartRecord* record = FindPartRecord(parts, name);
  return record ? record->dSize : 0.0;
}
