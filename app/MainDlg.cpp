// RavelinDownloaderDlg: construction, initialisation, the controls' bindings and texts. UI
// thread only.
#include "app/MainDlg.h"


#include "app/Config.h"
#include "app/StatusFile.h"
#include "helpers/OsName.h"
#include "helpers/RegMarkers.h"
#include "resource.h"
#include "uikit/DialogKeyFilter.h"

// The verifier's timing events become synchronous reports on whichever thread raises them.
RavelinDownloaderDlg::RavelinDownloaderDlg(CWnd* parent)
    : CStandardDialog(IDD_MAIN, RGB(0, 0, 0), parent),
      m_progress(GetTickCount()),
      m_verifier(m_vecParts, m_mapFileHash,
                 [this](const CheckTimingEvent& e) { ReportEventSync(e.type, e.startTick); }),
      m_dlgAgree(nullptr) {
  // Only the first character of each of the fourteen configuration buffers is cleared, so each
  // reads as empty until LoadConfig fills it.
  for (wchar_t* value : {m_szDomainUrl, m_szSourceIp, m_szDomainUrlHttp, m_szSourceIpHttp,
                         m_szInstallPath, m_szUninstallExe, m_szUninstallName,
                         m_szDownloadedPopAddress, m_szAutoUpdateLnkName, m_szPlayLnkName,
                         m_szXLnkName, m_szSLnkName, m_szXLnkUrl, m_szSLnkUrl})
    value[0] = L'\0';
  // The icon comes from the running executable's own resources; OnInitDialog sets it as both the
  // large and the small icon.
  m_hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP));
}

// Winsock belongs to the download engine, which starts it once for the process and ends it at
// exit: the window does not end it.
RavelinDownloaderDlg::~RavelinDownloaderDlg() {
  // The latest worker handles are only closed here, not waited for.
  if (m_hWorkerThread) CloseHandle(m_hWorkerThread);
  if (m_hPartsThread) CloseHandle(m_hPartsThread);
}

void RavelinDownloaderDlg::DoDataExchange(CDataExchange* pDX) {
  // Binds each control member to its dialog item, so the skinned classes draw and handle those
  // items.
  DDX_Control(pDX, IDC_CLOSE, m_btnClose);
  DDX_Control(pDX, IDC_MINIMIZE, m_btnMinimize);
  DDX_Control(pDX, IDC_HIDDEN1, m_btnHidden1);
  DDX_Control(pDX, IDC_HIDDEN2, m_btnHidden2);
  DDX_Control(pDX, IDC_HIDDEN3, m_btnHidden3);
  DDX_Control(pDX, IDC_HIDDEN4, m_btnHidden4);
  DDX_Control(pDX, IDC_PAUSE, m_btnPause);
  DDX_Control(pDX, IDC_INSTALL, m_btnInstall);
  DDX_Control(pDX, IDC_CONTINUE, m_btnContinue);
  DDX_Control(pDX, IDC_PLAY, m_btnPlay);
  DDX_Control(pDX, IDC_AGREE_CHECK, m_chkAgree);
  DDX_Control(pDX, IDC_AGREEMENT, m_lnkAgreement);
  DDX_Control(pDX, IDC_AGREE_LABEL, m_lblAgree);
  DDX_Control(pDX, IDC_BROWSE, m_btnBrowse);
  DDX_Control(pDX, IDC_BROWSE2, m_btnBrowse2);
  DDX_Control(pDX, IDC_INSTALL_TO, m_lblInstallTo);
  DDX_Control(pDX, IDC_INSTALL_TO2, m_lblInstallTo2);
  DDX_Control(pDX, IDC_FREE_SPACE, m_lblFreeSpace);
  DDX_Control(pDX, IDC_INSTALL_PATH, m_editInstallPath);
  DDX_Control(pDX, IDC_PATH_HIDDEN, m_editHidden);
  DDX_Control(pDX, IDC_DOWNLOAD_BAR, m_barDownload);
  DDX_Control(pDX, IDC_EXTRACT_BAR, m_barExtract);
  DDX_Control(pDX, IDC_STATUS, m_lblStatus);
  DDX_Control(pDX, IDC_AMOUNT, m_lblAmount);
  DDX_Control(pDX, IDC_SPEED, m_lblSpeed);
  DDX_Control(pDX, IDC_TIME_LEFT, m_lblTimeLeft);
  DDX_Control(pDX, IDC_SPINNER, m_gifSpinner);
  DDX_Control(pDX, IDC_VERIFY_LABEL, m_lblVerify);
}

BOOL RavelinDownloaderDlg::OnInitDialog() {
  CStandardDialog::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  SetWindowText(L"LumoraDownloader");

  // A failed configuration read shows the box and start-up still continues with whatever values
  // were read.
  if (!LoadConfig()) ::MessageBoxW(m_hWnd, L"配置文件错误！", L"tips", MB_OK);
  GetDefaultInstallPath();
  // The value is derived from the window handle and cut to 32 bits: a handle of 0x1000 gives
  // 0x2006.
  WriteRegLoginHandle(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(m_hWnd) * 2 + 6));
  // The parent frame is centred, not this dialog.
  if (CWnd* frame = GetParent()) frame->CenterWindow();

  m_dlgAgree.m_pParentWnd = this;
  // The agreement page is created hidden at a fixed place; when creation fails start-up goes on
  // without it.
  if (m_dlgAgree.Create(IDD_AGREEMENT, this)) {
    m_dlgAgree.MoveWindow(DlgAgreeInfo::kX, DlgAgreeInfo::kY, DlgAgreeInfo::kWidth,
                          DlgAgreeInfo::kHeight, TRUE);
    m_dlgAgree.ShowWindow(SW_HIDE);
  }
  m_strOSName = GetOSName().c_str();
  LayoutControls();
  // The launch event is sent on the UI thread with a start tick of 0.
  ReportEventSync(kEventLaunch, 0);
  return TRUE;
}

BOOL RavelinDownloaderDlg::PreTranslateMessage(MSG* pMsg) {
  // A key the filter swallows returns TRUE, so the dialog base class never sees it.
  if (IsSwallowedDialogKey(pMsg)) return TRUE;
  return CStandardDialog::PreTranslateMessage(pMsg);
}

void RavelinDownloaderDlg::SetLabelText(CXStatic& label, const CString& text) {
  label.SetText(text);
  // The window text is only stored: the static control's own WM_SETTEXT would paint the text at
  // once in its default look (a white box) over the label's skinned drawing.
  if (label.m_hWnd)
    ::DefWindowProcW(label.m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.GetString()));
}

void RavelinDownloaderDlg::SetExtractPos(int percent) {
  m_barExtract.SetPos(percent, L"");
  // The bar's own position is read back rather than storing percent, so the copy other threads
  // read matches what the bar kept.
  m_nExtractPercent = m_barExtract.GetPos();
}
