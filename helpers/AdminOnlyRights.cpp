// The judgement of a security descriptor: may anyone but the administrators change its object?
#include "helpers/AdminOnlyRights.h"

#include <sddl.h>

#include <cstdio>
#include <vector>

namespace {

const wchar_t* const kAdministrativeSids[] = {
    L"S-1-5-32-544",  // Administrators
    L"S-1-5-18",      // SYSTEM
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",  // TrustedInstaller
};
const wchar_t kEveryone[] = L"S-1-1-0";

// The SID as text ("" when it cannot be converted, which then matches nothing trusted).
std::wstring SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!sid || !IsValidSid(sid) || !ConvertSidToStringSidW(sid, &text)) return std::wstring();
  std::wstring result = text;
  LocalFree(text);
  return result;
}

bool IsAdministrative(const std::wstring& sid) {
  for (const wchar_t* trusted : kAdministrativeSids)
    if (sid == trusted) return true;
  return false;
}

ACCESS_MASK FileRights(ACCESS_MASK mask) {
  GENERIC_MAPPING files = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  MapGenericMask(&mask, &files);
  return mask;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }  // SIDs are ASCII

bool Fail(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

// Rights denied so far to one SID by the entries already read.
struct Denied {
  std::wstring sid;
  ACCESS_MASK rights;
};

ACCESS_MASK DeniedTo(const std::vector<Denied>& denied, const std::wstring& sid) {
  ACCESS_MASK rights = 0;
  for (const Denied& d : denied)
    if (!d.sid.empty() && (d.sid == sid || d.sid == kEveryone)) rights |= d.rights;
  return rights;
}

}  // namespace

ACCESS_MASK ChangingRights(ChainRole role) {
  ACCESS_MASK rights = DELETE | WRITE_DAC | WRITE_OWNER | FILE_DELETE_CHILD;
  if (role == ChainRole::kOwnLevel) rights |= FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES;
  return rights;
}

bool OnlyAdministratorsCanChange(PSECURITY_DESCRIPTOR descriptor, ChainRole role, std::string* why) {
  if (!descriptor || !IsValidSecurityDescriptor(descriptor)) return Fail(why, "no valid descriptor");
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner) return Fail(why, "no owner");
  std::wstring ownerText = SidText(owner);
  if (!IsAdministrative(ownerText)) return Fail(why, "owner " + Narrow(ownerText));
  BOOL present = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return Fail(why, "no DACL readable");
  if (!present || !dacl) return Fail(why, "a NULL DACL");

  const ACCESS_MASK changing = ChangingRights(role);
  std::vector<Denied> denied;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) return Fail(why, "an unreadable entry");
    const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // for what is made inside, not for this
    // The plain and the conditional entries share their layout up to the SID.
    const ACCESS_ALLOWED_ACE* plain = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    std::wstring sid = SidText(const_cast<DWORD*>(&plain->SidStart));
    ACCESS_MASK rights = FileRights(plain->Mask);
    switch (header->AceType) {
      case ACCESS_DENIED_ACE_TYPE:
        denied.push_back({sid, rights});
        break;
      case ACCESS_DENIED_CALLBACK_ACE_TYPE:
        break;  // its condition may not hold
      case ACCESS_ALLOWED_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        if (IsAdministrative(sid)) break;
        ACCESS_MASK left = rights & changing & ~DeniedTo(denied, sid);
        if (left) {
          char text[120];
          snprintf(text, sizeof text, "%s may 0x%08lx", Narrow(sid).c_str(), static_cast<unsigned long>(left));
          return Fail(why, sid.empty() ? "an entry of an unreadable SID" : text);
        }
        break;
      }
      default: {
        char text[40];
        snprintf(text, sizeof text, "an entry of type %u", static_cast<unsigned>(header->AceType));
        return Fail(why, text);
      }
    }
  }
  return true;
}
