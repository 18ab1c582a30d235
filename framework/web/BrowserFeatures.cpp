// The feature controls the page views run under, and their setting once per process.
#include "framework/web/BrowserFeatures.h"

#include <winsock2.h>
#include <windows.h>
#include <urlmon.h>

#include <cstdio>

namespace {

// All on, as Internet Explorer runs itself, so the portal page and the agreement page, which
// show there, show here alike. Left alone: FEATURE_VALIDATE_NAVIGATE_URL (it rejects URLs it
// deems malformed, and the portal's address ends with a blank), FEATURE_PROTOCOL_LOCKDOWN (it
// only restricts protocols by lists that HKCU extends, our own scheme's among them) and the
// features that change what a page may do rather than what it may start (FEATURE_XMLHTTP, which
// jQuery needs, stays as the system has it).
#define RV_FEATURE(name) {name, #name}
const struct {
  INTERNETFEATURELIST feature;
  const char* name;
} kFeatures[] = {
    RV_FEATURE(FEATURE_LOCALMACHINE_LOCKDOWN),    // no active content from the machine's own files
    RV_FEATURE(FEATURE_RESTRICT_ACTIVEXINSTALL),  // no control installs itself
    RV_FEATURE(FEATURE_ZONE_ELEVATION),           // no page leads into a more trusted zone
    RV_FEATURE(FEATURE_MIME_SNIFFING),            // nothing served as a picture or text runs as a page
    RV_FEATURE(FEATURE_MIME_HANDLING),            // a file is handled as the type it is served as
    RV_FEATURE(FEATURE_RESTRICT_FILEDOWNLOAD),    // no download the user did not start
    RV_FEATURE(FEATURE_SECURITYBAND),             // and no prompt offering to allow one
    RV_FEATURE(FEATURE_BEHAVIORS),                // the zones' rule on binary behaviours applies
    RV_FEATURE(FEATURE_OBJECT_CACHING),           // no object of an earlier page reachable by a later one
    RV_FEATURE(FEATURE_WINDOW_RESTRICTIONS),      // windows opened by script restricted
    RV_FEATURE(FEATURE_WEBOC_POPUPMANAGEMENT),    // pop-ups blocked in the control
    RV_FEATURE(FEATURE_SAFE_BINDTOOBJECT),        // controls reached through a moniker checked too
    RV_FEATURE(FEATURE_UNC_SAVEDFILECHECK),       // a page saved on a share keeps its zone
    RV_FEATURE(FEATURE_DISABLE_MK_PROTOCOL),      // no mk: URLs
    RV_FEATURE(FEATURE_DISABLE_TELNET_PROTOCOL),  // no telnet: URLs, which start a program
};
#undef RV_FEATURE

void SetFeatures() {
  for (const auto& f : kFeatures) {
    HRESULT hr = CoInternetSetFeatureEnabled(f.feature, SET_FEATURE_ON_PROCESS, TRUE);
    if (SUCCEEDED(hr)) continue;
    char line[96];
    snprintf(line, sizeof line, "HardenBrowserFeatures: %s refused (0x%08lx)\n", f.name,
             static_cast<unsigned long>(hr));
    OutputDebugStringA(line);
  }
}

}  // namespace

void HardenBrowserFeatures() {
  static const bool set = (SetFeatures(), true);  // once per process, whichever thread comes first
  (void)set;
}
