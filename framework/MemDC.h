// CMemDC: a memory DC the size of a rectangle that is copied onto its target when it goes out of
// scope, so a window paints off screen and shows the whole picture at once (no flicker).
#pragma once
#include <windows.h>

class CMemDC {
public:
  CMemDC(HDC target, const RECT& rect)
      : m_target(target), m_rect(rect), m_dc(CreateCompatibleDC(target)),
        m_bitmap(CreateCompatibleBitmap(target, rect.right - rect.left, rect.bottom - rect.top)),
        m_old(SelectObject(m_dc, m_bitmap)) {}
  ~CMemDC() {
    BitBlt(m_target, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top,
           m_dc, 0, 0, SRCCOPY);
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  CMemDC(const CMemDC&) = delete;
  CMemDC& operator=(const CMemDC&) = delete;

  operator HDC() const { return m_dc; }

private:
  HDC m_target;
  RECT m_rect;
  HDC m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
};
