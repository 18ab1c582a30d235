// CDataExchange and the DDX_ functions: bind a dialog's template controls to member objects.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include "framework/String.h"

class CWnd;

class CDataExchange {
public:
  CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_pDlgWnd(dlg), m_bSaveAndValidate(saveAndValidate) {}
  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  BOOL m_bFailed = FALSE;  // a control id was missing from the template
};

// Subclasses control id of the dialog onto ctrl (once: an already bound ctrl is left alone).
void DDX_Control(CDataExchange* pDX, int id, CWnd& ctrl);
// Moves a control's text into value (saving) or value into the control.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
