// The process's COM security: set once at start-up, before the process calls any object of
// another process (the desktop shell's, to open a page as the user) or hands out one of its own.
#pragma once
#include <winsock2.h>
#include <windows.h>

struct ComSecurityResult {
  HRESULT security;      // CoInitializeSecurity's answer
  HRESULT unmarshaling;  // the strong unmarshaling policy's: a failure where the system has none
};

// On the UI thread once COM is initialised there (AfxEnableControlContainer), first thing:
// - CoInitializeSecurity: calls in only from administrators and SYSTEM (the signed-in user's own
//   programs run with Administrators deny-only, so none of them reaches an object of ours),
//   calls out encrypted and with a token the server may identify but not impersonate, no
//   marshaler but the system's own (EOAC_NO_CUSTOM_MARSHAL: an object from another process cannot
//   make us load and run its code), and no server started with our token (EOAC_DISABLE_AAA: had
//   the desktop shell no process, asking for its objects would start one as administrator);
// - the strong unmarshaling policy (IGlobalOptions, COMGLB_UNMARSHALING_POLICY_STRONG, from
//   Windows 8): what comes in from another process is unmarshaled by the system's trusted
//   marshalers only.
// A failure is traced (a debugger string) and the process goes on with COM's defaults there.
ComSecurityResult SecureProcessCom();
