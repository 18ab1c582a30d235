// CStandardDialog: the colour-keyed companion dialog that carries the controls over the frame.
#pragma once
#include "framework/Dialog.h"

class CStandardDialog : public CDialog {
public:
  CStandardDialog(UINT templateId, COLORREF colourKey, CWnd* parent);

  // Creates the dialog modeless under its parent and shows it.
  void CreateAndShow();
  BOOL OnInitDialog() override;
  // Both close the frame (the parent) first, then end this dialog.
  void OnOK() override;
  void OnCancel() override;

  COLORREF m_colourKey;
};
