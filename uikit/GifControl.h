// CGifControl: plays an animated GIF resource, each frame for the delay stored in the file.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include "framework/Static.h"

class CGifControl : public CStatic {
public:
  CGifControl() = default;
  ~CGifControl() override;

  // Loads the image and its frame list and delays; false leaves the control without image.
  bool Load(UINT id, LPCWSTR type, HINSTANCE module);
  // Play and Stop run on the control's thread only (elsewhere they are refused).
  // Starts at frame 0 unless playing; does nothing without a playable animation.
  void Play();
  // Kills both animation timers; the current frame stays on screen.
  void Stop();
  bool IsPlaying() const { return m_bPlaying != FALSE; }
  UINT GetFrameCount() const { return m_nFrameCount; }
  // The frame that the next timer tick shows.
  UINT GetNextFrame() const { return m_nNextFrame; }
  // The stored delay of a frame in milliseconds (hundredths of a second times 10), 0 if unknown.
  UINT GetFrameDelayMs(UINT frame) const;

  void PreSubclassWindow() override;
  void DrawItem(LPDRAWITEMSTRUCT dis) override;

  static const UINT_PTR kFirstFrameTimer = 9988;
  static const UINT_PTR kFrameTimer = 1;

protected:
  void OnTimer(UINT_PTR id) override;
  void Free();
  void ShowFrame(UINT frame, UINT_PTR timer);

  Gdiplus::Image* m_pImage = nullptr;
  GUID* m_pDimensionIds = nullptr;
  UINT m_nFrameCount = 0;
  Gdiplus::PropertyItem* m_pDelays = nullptr;  // malloc'ed
  UINT m_nNextFrame = 0;
  BOOL m_bPlaying = FALSE;
  HGLOBAL m_hBuffer = nullptr;
};
