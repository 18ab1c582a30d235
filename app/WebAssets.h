// The agreement page and the files it links (its style sheet, its two scripts, its picture),
// served to the page view from the executable's resources through a scheme of the process's
// own: nothing of them is written anywhere.
#pragma once
#include <string>

// Registers the scheme for the life of the process. UI thread, once COM is initialised and
// before the agreement dialog navigates. False when urlmon refused it.
bool RegisterWebAssets();
// The agreement page's URL, "rvassets://agreement/agreement.html", once RegisterWebAssets
// succeeded; empty before, so that no other handler of that scheme is ever asked for it.
std::wstring AgreementPageUrl();
