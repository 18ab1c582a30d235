// IRenderListener and CRenderItem: how things drawn on the translucent frame ask it to redraw.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

// Implemented by the window that owns render items: an item asks it to redraw.
class IRenderListener {
public:
  virtual ~IRenderListener() {}
  virtual void OnRenderRequest(int reason) = 0;
};

// One picture drawn over the frame's artwork, in list order, while it is visible.
class CRenderItem {
public:
  virtual ~CRenderItem() {}
  virtual void Draw(Gdiplus::Graphics& graphics) = 0;
  bool m_bVisible = true;
};
