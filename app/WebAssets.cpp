// The web assets' table and their scheme's registration. UI thread only.
#include "app/WebAssets.h"

#include "framework/web/ResourceScheme.h"
#include "resource.h"

namespace {

// The page links the others by these names, relatively: they all lie beside it.
const SchemeFile kWebAssets[] = {
    {L"jquery.min.js", IDR_JQUERY, L"JS", L"text/javascript"},
    {L"jquery.nicescroll.js", IDR_NICESCROLL, L"JS", L"text/javascript"},
    {L"style.css", IDR_STYLE_CSS, L"CSS", L"text/css"},
    {L"pop.png", IDB_POP, L"PNG", L"image/png"},
    {L"agreement.html", IDR_AGREEMENT, L"JS", L"text/html"},
};
const ResourceScheme kScheme = {L"rvassets", L"agreement", kWebAssets, sizeof kWebAssets / sizeof kWebAssets[0]};

bool g_registered = false;

}  // namespace

bool RegisterWebAssets() {
  if (!g_registered) g_registered = RegisterResourceScheme(kScheme);
  return g_registered;
}

std::wstring AgreementPageUrl() {
  return g_registered ? std::wstring(kScheme.scheme) + L"://" + kScheme.host + L"/agreement.html" : std::wstring();
}
