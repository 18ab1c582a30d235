// The test host's frame (the product's template 156).
#include "KitHost.h"
#include "resource.h"

KitHostFrame::KitHostFrame() : CTranslucentDialog(IDD_FRAME, 0, nullptr) {}

CStandardDialog* KitHostFrame::CreateCompanionDialog() { return new KitHostPanel(this); }
