// CHtmlSecurityManager: the page views' own security manager: no control, applet, binary
// behaviour, VBScript or program runs from a page, no page leads into a more trusted zone and no
// server gets the user's logon, whatever the zones' settings say.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <urlmon.h>

// MSHTML asks its host for a security manager (IServiceProvider, SID_SInternetSecurityManager)
// and asks it before the system's zones, whose settings a program of the user can change in
// HKCU. ProcessUrlAction disallows the actions of its table in every zone; every other action,
// and every other method, answers INET_E_DEFAULT_ACTION, so the zones decide the rest as before
// and the pages keep their scripts and styles. Stateless: any thread may call it.
class CHtmlSecurityManager final : public IInternetSecurityManager {
public:
  CHtmlSecurityManager() = default;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IInternetSecurityManager: the system's manager, which asks this one first, does the rest.
  STDMETHODIMP SetSecuritySite(IInternetSecurityMgrSite*) override { return INET_E_DEFAULT_ACTION; }
  STDMETHODIMP GetSecuritySite(IInternetSecurityMgrSite**) override { return INET_E_DEFAULT_ACTION; }
  STDMETHODIMP MapUrlToZone(LPCWSTR, DWORD*, DWORD) override { return INET_E_DEFAULT_ACTION; }
  STDMETHODIMP GetSecurityId(LPCWSTR, BYTE*, DWORD*, DWORD_PTR) override { return INET_E_DEFAULT_ACTION; }
  // S_FALSE with the action's disallowing policy (when the caller gave room for it) for the
  // actions of the table, as the system's manager answers a disallowed action.
  STDMETHODIMP ProcessUrlAction(LPCWSTR url, DWORD action, BYTE* policy, DWORD policySize, BYTE* context,
                                DWORD contextSize, DWORD flags, DWORD reserved) override;
  STDMETHODIMP QueryCustomPolicy(LPCWSTR, REFGUID, BYTE**, DWORD*, BYTE*, DWORD, DWORD) override {
    return INET_E_DEFAULT_ACTION;
  }
  STDMETHODIMP SetZoneMapping(DWORD, LPCWSTR, DWORD) override { return INET_E_DEFAULT_ACTION; }
  STDMETHODIMP GetZoneMappings(DWORD, IEnumString**, DWORD) override { return INET_E_DEFAULT_ACTION; }

private:
  ~CHtmlSecurityManager() = default;
  LONG m_refs = 1;
};
