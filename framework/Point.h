// CPoint: a POINT with MFC's constructors, as the mouse handlers receive it.
#pragma once
#include <winsock2.h>
#include <windows.h>

class CPoint : public POINT {
public:
  CPoint() { x = 0; y = 0; }
  CPoint(int ix, int iy) { x = ix; y = iy; }
  CPoint(POINT p) { x = p.x; y = p.y; }
  // From a mouse message's lParam: signed 16-bit coordinates.
  explicit CPoint(LPARAM lp) { x = (short)LOWORD(lp); y = (short)HIWORD(lp); }
  bool operator==(const POINT& p) const { return x == p.x && y == p.y; }
  bool operator!=(const POINT& p) const { return !(*this == p); }
};
