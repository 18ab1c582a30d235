// The main window's picture: black (see-through under the colour key) with the logo, the age
// badge, the bar track or the installation-complete banner by phase, and the folder field's
// inset while the field shows. UI thread only.
#include "app/MainDlg.h"
#include "framework/MemDC.h"
#include "resource.h"

namespace {

struct Picture { UINT id; int x, y; };

// The pictures of a phase, in drawing order.
std::vector<Picture> PicturesOf(int phase) {
  std::vector<Picture> pictures = {{IDB_LOGO, 180, 500}, {IDB_AGE_BADGE, 750, 610}};
  if (phase != RavelinDownloaderDlg::kPhaseRunning && phase != RavelinDownloaderDlg::kPhaseReady)
    pictures.push_back({IDB_BAR_TRACK, 410, 572});
  if (phase == RavelinDownloaderDlg::kPhaseReady) pictures.push_back({IDB_COMPLETE, 410, 550});
  return pictures;
}

// The folder field's inset around the edit control: drawn only while the field shows, so that
// the progress view's labels and the complete banner, laid over the same place, stand on the
// plain panel.
const RECT kFolderInset = {447, 549, 777, 570};
const COLORREF kInsetFill = RGB(10, 9, 18);
const COLORREF kInsetEdge = RGB(96, 74, 48);

void DrawFolderInset(HDC dc) {
  HBRUSH fill = CreateSolidBrush(kInsetFill);
  FillRect(dc, &kFolderInset, fill);
  DeleteObject(fill);
  HBRUSH edge = CreateSolidBrush(kInsetEdge);
  FrameRect(dc, &kFolderInset, edge);
  DeleteObject(edge);
}

}  // namespace

void RavelinDownloaderDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT c;
  GetClientRect(&c);
  if (IsIconic()) {
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    DrawIcon(dc, (c.right - cx + 1) / 2, (c.bottom - cy + 1) / 2, m_hIcon);
    EndPaint(m_hWnd, &ps);
    return;
  }
  {
    CMemDC mem(dc, c);
    PatBlt(mem, 0, 0, c.right, c.bottom, BLACKNESS);
    Gdiplus::Graphics graphics(mem);
    for (const Picture& p : PicturesOf(m_nPhase)) {
      CGdiPlusPngResource png;
      if (png.Load(p.id, L"PNG", nullptr))
        graphics.DrawImage(png.m_pImage, p.x, p.y, static_cast<int>(png.GetWidth()),
                           static_cast<int>(png.GetHeight()));
    }
    if (m_editInstallPath.IsWindowVisible()) DrawFolderInset(mem);
  }
  EndPaint(m_hWnd, &ps);
}

BOOL RavelinDownloaderDlg::OnEraseBkgnd(HDC) { return FALSE; }

HCURSOR RavelinDownloaderDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }
