// CHtmlSecurityManager: the table of URL actions the page views never allow, and the answer.
#include "framework/web/SecurityManager.h"

namespace {

// .NET components, named as in the Windows SDK (mingw's urlmon.h lacks them).
#ifndef URLACTION_MANAGED_SIGNED
#define URLACTION_MANAGED_SIGNED 0x00002001
#endif
#ifndef URLACTION_MANAGED_UNSIGNED
#define URLACTION_MANAGED_UNSIGNED 0x00002004
#endif
// VBScript, named as in the Windows SDK likewise.
#ifndef URLACTION_ALLOW_VBSCRIPT_IE
#define URLACTION_ALLOW_VBSCRIPT_IE 0x0000140C
#endif

struct DisallowedAction {
  DWORD action;
  DWORD policy;  // the action's own "no": URLPOLICY_DISALLOW unless the action has another scale
};

// The same in every zone. Actions whose "allow" means the safer choice (the pop-up blocker,
// treating controls as untrusted) are left to the zones.
const DisallowedAction kDisallowed[] = {
    // ActiveX controls: download, run, script, and initialise or script those not marked safe.
    {URLACTION_DOWNLOAD_SIGNED_ACTIVEX, URLPOLICY_DISALLOW},
    {URLACTION_DOWNLOAD_UNSIGNED_ACTIVEX, URLPOLICY_DISALLOW},
    {URLACTION_ACTIVEX_RUN, URLPOLICY_DISALLOW},
    {URLACTION_ACTIVEX_OVERRIDE_OBJECT_SAFETY, URLPOLICY_DISALLOW},
    {URLACTION_ACTIVEX_OVERRIDE_DATA_SAFETY, URLPOLICY_DISALLOW},
    {URLACTION_ACTIVEX_OVERRIDE_SCRIPT_SAFETY, URLPOLICY_DISALLOW},
    {URLACTION_ACTIVEX_CONFIRM_NOOBJECTSAFETY, URLPOLICY_DISALLOW},
    {URLACTION_ACTIVEX_NO_WEBOC_SCRIPT, URLPOLICY_DISALLOW},
    {URLACTION_ACTIVEX_OVERRIDE_OPTIN, URLPOLICY_DISALLOW},
    {URLACTION_ACTIVEX_SCRIPTLET_RUN, URLPOLICY_DISALLOW},
    {URLACTION_SCRIPT_OVERRIDE_SAFETY, URLPOLICY_DISALLOW},
    {URLACTION_SCRIPT_SAFE_ACTIVEX, URLPOLICY_DISALLOW},
    {URLACTION_SHELL_RTF_OBJECTS_LOAD, URLPOLICY_DISALLOW},
    {URLACTION_ALLOW_AUDIO_VIDEO_PLUGINS, URLPOLICY_DISALLOW},
    // Java: applets, scripting them, and the permissions they would get.
    {URLACTION_HTML_JAVA_RUN, URLPOLICY_DISALLOW},
    {URLACTION_SCRIPT_JAVA_USE, URLPOLICY_DISALLOW},
    {URLACTION_JAVA_PERMISSIONS, URLPOLICY_JAVA_PROHIBIT},
    // Binary behaviours, and .NET code run from a page.
    {URLACTION_BEHAVIOR_RUN, URLPOLICY_DISALLOW},
    {URLACTION_MANAGED_SIGNED, URLPOLICY_DISALLOW},
    {URLACTION_MANAGED_UNSIGNED, URLPOLICY_DISALLOW},
    {URLACTION_DOTNET_USERCONTROLS, URLPOLICY_DISALLOW},
    {URLACTION_WINDOWS_BROWSER_APPLICATIONS, URLPOLICY_DISALLOW},
    {URLACTION_LOOSE_XAML, URLPOLICY_DISALLOW},
    {URLACTION_XPS_DOCUMENTS, URLPOLICY_DISALLOW},
    // Programs and unsafe files: the shell's verbs, launching, desktop items, and downloads,
    // whose "open" would start the file with the installer's rights; software channels.
    {URLACTION_SHELL_VERB, URLPOLICY_DISALLOW},
    {URLACTION_SHELL_WEBVIEW_VERB, URLPOLICY_DISALLOW},
    {URLACTION_SHELL_EXECUTE_HIGHRISK, URLPOLICY_DISALLOW},  // also URLACTION_SHELL_SHELLEXECUTE
    {URLACTION_SHELL_EXECUTE_MODRISK, URLPOLICY_DISALLOW},
    {URLACTION_SHELL_EXECUTE_LOWRISK, URLPOLICY_DISALLOW},
    {URLACTION_SHELL_INSTALL_DTITEMS, URLPOLICY_DISALLOW},
    {URLACTION_SHELL_FILE_DOWNLOAD, URLPOLICY_DISALLOW},
    {URLACTION_CHANNEL_SOFTDIST_PERMISSIONS, URLPOLICY_CHANNEL_SOFTDIST_PROHIBIT},
    // No page leads into a more trusted zone: neither to file: (the machine's zone) nor
    // elsewhere (with the process's FEATURE_ZONE_ELEVATION on).
    {URLACTION_FEATURE_ZONE_ELEVATION, URLPOLICY_DISALLOW},
    // VBScript: the pages need JavaScript only.
    {URLACTION_ALLOW_VBSCRIPT_IE, URLPOLICY_DISALLOW},
    // A server asking for a logon gets an anonymous one, never the signed-in user's credentials.
    {URLACTION_CREDENTIALS_USE, URLPOLICY_CREDENTIALS_ANONYMOUS_ONLY},
};

}  // namespace

STDMETHODIMP CHtmlSecurityManager::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid != IID_IUnknown && riid != IID_IInternetSecurityManager) return E_NOINTERFACE;
  *out = static_cast<IInternetSecurityManager*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CHtmlSecurityManager::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

STDMETHODIMP_(ULONG) CHtmlSecurityManager::Release() {
  LONG left = InterlockedDecrement(&m_refs);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP CHtmlSecurityManager::ProcessUrlAction(LPCWSTR, DWORD action, BYTE* policy, DWORD policySize,
                                                    BYTE*, DWORD, DWORD, DWORD) {
  for (const DisallowedAction& d : kDisallowed) {
    if (d.action != action) continue;
    if (policy && policySize >= sizeof(DWORD)) CopyMemory(policy, &d.policy, sizeof(DWORD));
    return S_FALSE;
  }
  return INET_E_DEFAULT_ACTION;
}
