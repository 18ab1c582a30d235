// CRect: a RECT with MFC's size and geometry helpers.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include "framework/Point.h"

class CRect : public RECT {
public:
  CRect() { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  CRect(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }
  // Plain differences, negative for an unnormalised rectangle; (10,20,50,25) gives Width 40 and
  // Height 5.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division truncates toward zero: (0,0,5,5) gives (2,2), and (-5,-5,0,0) gives (-2,-2).
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  bool IsRectEmpty() const { return ::IsRectEmpty(this) != FALSE; }
  // Left and top edges count as inside, right and bottom do not: (0,0,10,10) holds (0,0) but not
  // (10,5).
  bool PtInRect(POINT p) const { return ::PtInRect(this, p) != FALSE; }
  void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
  void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
  void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
  bool operator==(const RECT& r) const { return ::EqualRect(this, &r) != FALSE; }
  bool operator!=(const RECT& r) const { return !(*this == r); }
};
