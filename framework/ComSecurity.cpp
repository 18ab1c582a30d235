// The process's COM security: CoInitializeSecurity with a descriptor of our own, and the strong
// unmarshaling policy through IGlobalOptions.
#include "framework/ComSecurity.h"

#include <objbase.h>
#include <objidl.h>

#include <cstdio>

namespace {

void Trace(const char* what, HRESULT hr) {
  if (SUCCEEDED(hr)) return;
  char line[96];
  snprintf(line, sizeof line, "SecureProcessCom: %s failed (0x%08lx)\n", what, static_cast<unsigned long>(hr));
  OutputDebugStringA(line);
}

// Who may call into the process: the local Administrators group (enabled only in elevated
// tokens) and SYSTEM. CoInitializeSecurity takes a descriptor in absolute form with an owner
// and a group, so it is built here piece by piece, in the caller's storage.
struct CallerRights {
  SECURITY_DESCRIPTOR descriptor;
  DWORD admins[SECURITY_MAX_SID_SIZE / sizeof(DWORD)];
  DWORD system[SECURITY_MAX_SID_SIZE / sizeof(DWORD)];
  DWORD acl[64];  // an ACL and its entries are DWORD-aligned; two entries need about 60 bytes

  bool Build() {
    DWORD size = sizeof admins;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size)) return false;
    size = sizeof system;
    if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size)) return false;
    ACL* list = reinterpret_cast<ACL*>(acl);
    const DWORD rights = COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_LOCAL;
    return InitializeAcl(list, sizeof acl, ACL_REVISION) && AddAccessAllowedAce(list, ACL_REVISION, rights, admins) &&
           AddAccessAllowedAce(list, ACL_REVISION, rights, system) &&
           InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorOwner(&descriptor, admins, FALSE) &&
           SetSecurityDescriptorGroup(&descriptor, admins, FALSE) &&
           SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE);
  }
};

HRESULT SetStrongUnmarshaling() {
  IGlobalOptions* options = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_GlobalOptions, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalOptions,
                                reinterpret_cast<void**>(&options));
  if (FAILED(hr) || !options) return FAILED(hr) ? hr : E_NOINTERFACE;
  // Windows 7 knows the options but not this one (E_INVALIDARG).
  hr = options->Set(COMGLB_UNMARSHALING_POLICY, COMGLB_UNMARSHALING_POLICY_STRONG);
  options->Release();
  return hr;
}

}  // namespace

ComSecurityResult SecureProcessCom() {
  ComSecurityResult result = {E_FAIL, E_FAIL};
  CallerRights rights;
  if (rights.Build()) {
    result.security = CoInitializeSecurity(&rights.descriptor, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                                           RPC_C_IMP_LEVEL_IDENTIFY, nullptr,
                                           EOAC_NO_CUSTOM_MARSHAL | EOAC_DISABLE_AAA, nullptr);
  } else {
    result.security = HRESULT_FROM_WIN32(GetLastError());
  }
  Trace("CoInitializeSecurity", result.security);
  result.unmarshaling = SetStrongUnmarshaling();
  Trace("the strong unmarshaling policy", result.unmarshaling);
  return result;
}
