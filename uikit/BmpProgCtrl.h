// CBmpProgCtrl: progress bar that stretches a fill image over the done part and leaves the rest black.
#pragma once
#include "framework/Static.h"
#include "framework/String.h"
#include "uikit/GdiPlusPngResource.h"

class CBmpProgCtrl : public CStatic {
public:
  CBmpProgCtrl();
  ~CBmpProgCtrl() override;

  // The setters run on the bar's thread only (elsewhere they are refused, see ThreadCheck.h).
  // low and high become the smaller and the larger value; nothing is redrawn.
  void SetRange(int a, int b);
  // Refuses (false) a position outside [low, high]; otherwise stores it and repaints.
  bool SetPos(int pos, const CString& text);
  int GetPos() const { return m_nPos; }
  // 1: first fill image, 2: second, anything else: no fill. Nothing is redrawn.
  void SetMode(int mode);

  // Width of the fill for a position in a range over a bar width (0 for an empty range).
  static int FillWidth(int pos, int low, int high, int barWidth);
  // The whole control as it paints it, into dc at (0, 0) over the client size.
  void Render(HDC dc);

protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC hdc) override;

  int m_nLow = 1;
  int m_nHigh = 100;
  int m_nPos = 0;
  CString m_strText;  // stored, never drawn
  int m_nMode = 0;
  RECT m_rcBar = {0, 0, 0, 0};
  CGdiPlusPngResource* m_pFill1;  // PNG 6071, the download bar
  CGdiPlusPngResource* m_pFill2;  // PNG 6072, the extraction bar
};
