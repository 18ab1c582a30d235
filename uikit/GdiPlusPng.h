// CGdiPlusPng: holder of one decoded GDI+ image; base of the resource image loader.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

class CGdiPlusPng {
public:
  CGdiPlusPng() = default;
  virtual ~CGdiPlusPng();
  CGdiPlusPng(const CGdiPlusPng&) = delete;
  CGdiPlusPng& operator=(const CGdiPlusPng&) = delete;

  Gdiplus::Image* m_pImage = nullptr;  // owned; null when empty
  // Size of the held image (0 when empty), read from GDI+ each time.
  UINT GetWidth() const { return m_pImage ? m_pImage->GetWidth() : 0; }
  UINT GetHeight() const { return m_pImage ? m_pImage->GetHeight() : 0; }
};
