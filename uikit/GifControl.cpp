// CGifControl: frame data from GDI+, and the timer chain that steps through the frames.
#include "uikit/GifControl.h"

#include <cstdlib>

#include "uikit/GdiPlusPngResource.h"

namespace {

// The time dimension of an animated image.
const GUID kFrameDimensionTime = {0x6aedbd6d, 0x3fb5, 0x418a,
                                  {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};
// Load reads the per-frame delay list under this property tag.
const PROPID kPropertyTagFrameDelay = 0x5100;

}  // namespace

CGifControl::~CGifControl() { Free(); }

void CGifControl::Free() {
  // Each buffer is freed to match how it was allocated: new[] with delete[], malloc with free.
  delete[] m_pDimensionIds;
  m_pDimensionIds = nullptr;
  free(m_pDelays);
  m_pDelays = nullptr;
  delete m_pImage;
  m_pImage = nullptr;
  FreeResourceBlock(&m_hBuffer);
  m_nFrameCount = 0;
}

bool CGifControl::Load(UINT id, LPCWSTR type, HINSTANCE module) {
  // Stop runs before Free, so no timer can fire on the image that is about to be freed.
  Stop();
  Free();
  IStream* stream = OpenResourceStream(id, type, module, &m_hBuffer);
  if (!stream) return false;
  m_pImage = Gdiplus::Image::FromStream(stream, FALSE);
  stream->Release();
  if (!m_pImage || m_pImage->GetLastStatus() != Gdiplus::Ok) {
    Free();
    return false;
  }
  UINT dimensions = m_pImage->GetFrameDimensionsCount();
  // The frame count comes from the first listed dimension. With no dimensions it stays 0, and Play
  // then refuses.
  if (dimensions > 0) {
    m_pDimensionIds = new GUID[dimensions];
    m_pImage->GetFrameDimensionsList(m_pDimensionIds, dimensions);
    m_nFrameCount = m_pImage->GetFrameCount(&m_pDimensionIds[0]);
  }
  UINT size = m_pImage->GetPropertyItemSize(kPropertyTagFrameDelay);
  // A file without the delay property, such as a still image, leaves m_pDelays null. Load still
  // succeeds, and every delay then reads as 0.
  if (size > 0) {
    m_pDelays = static_cast<Gdiplus::PropertyItem*>(malloc(size));
    if (m_pDelays && m_pImage->GetPropertyItem(kPropertyTagFrameDelay, size, m_pDelays) != Gdiplus::Ok) {
      free(m_pDelays);
      m_pDelays = nullptr;
    }
  }
  return true;
}

UINT CGifControl::GetFrameDelayMs(UINT frame) const {
  // Never read past the end of the stored list.
  if (!m_pDelays || !m_pDelays->value || frame >= m_pDelays->length / sizeof(UINT)) return 0;
  // Each stored value is multiplied by 10 to give milliseconds. For example, a stored 50 becomes
  // 500.
  return static_cast<const UINT*>(m_pDelays->value)[frame] * 10;
}

void CGifControl::ShowFrame(UINT frame, UINT_PTR timer) {
  // The timer is set with this frame's own delay. Each frame therefore stays up for its own time.
  m_pImage->SelectActiveFrame(&kFrameDimensionTime, frame);
  SetTimer(timer, GetFrameDelayMs(frame));
  // The frame index wraps. With 3 frames, after frame 2 the next frame is 0.
  m_nNextFrame = (frame + 1) % m_nFrameCount;
  Invalidate(FALSE);
}

void CGifControl::Play() {
  // Off its thread the timers would fail silently and leave it "playing" without ticks.
  if (!AfxCheckWindowThread(m_hWnd, "CGifControl::Play") || m_bPlaying) return;
  // Only an animation with one delay per frame is played.
  if (!m_pImage || m_nFrameCount == 0 || !m_pDelays ||
      m_pDelays->length / sizeof(UINT) < m_nFrameCount)
    return;
  m_nNextFrame = 0;
  // The first frame uses its own timer id, and later frames use kFrameTimer. Stop kills both.
  ShowFrame(0, kFirstFrameTimer);
  m_bPlaying = TRUE;
}

void CGifControl::Stop() {
  if (!AfxCheckWindowThread(m_hWnd, "CGifControl::Stop") || !m_bPlaying) return;
  KillTimer(kFirstFrameTimer);
  KillTimer(kFrameTimer);
  m_bPlaying = FALSE;
}

void CGifControl::OnTimer(UINT_PTR id) {
  KillTimer(id);
  // Each tick kills its timer, so the chain is one-shot per frame. ShowFrame then arms the next
  // delay.
  if (m_bPlaying && m_pImage && m_nFrameCount > 0) ShowFrame(m_nNextFrame, kFrameTimer);
}

// The owner-draw style routes painting to DrawItem.
void CGifControl::PreSubclassWindow() { ModifyStyle(0, SS_OWNERDRAW | SS_NOTIFY); }

void CGifControl::DrawItem(LPDRAWITEMSTRUCT dis) {
  if (!m_pImage) return;
  RECT c;
  GetClientRect(&c);
  Gdiplus::Graphics graphics(dis->hDC);
  // The active frame is drawn at its natural size at the client's top-left corner. It is not
  // stretched to the control.
  graphics.DrawImage(m_pImage, static_cast<int>(c.left), static_cast<int>(c.top),
                     static_cast<int>(m_pImage->GetWidth()), static_cast<int>(m_pImage->GetHeight()));
}
