// What one tick of the spinner timer shows, from the workers' busy flags.
#pragma once

struct SpinnerFlags {
  bool extractBusy = false;
  bool archiveBusy = false;
  bool partsBusy = false;
  bool archiveHashing = false;
  bool partsHashing = false;
  int retryCount = 0;
};

enum class SpinnerAction {
  kShow,   // play and show the spinner, show text under it, set the timer again
  kHide,   // stop and hide the spinner and its text; the timer keeps running
  kLeave,  // change nothing
};

struct SpinnerStep {
  SpinnerAction action;
  const wchar_t* text;  // for kShow: "安装中!" or "校验文件中..."
};

// Extraction shows "安装中!" (even while a transfer runs); a transfer hides the spinner; after
// more than five restarts, or with no check running, nothing changes; a check shows
// "校验文件中...".
SpinnerStep OnSpinnerTimerStep(const SpinnerFlags& flags);
