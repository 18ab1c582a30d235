// The five cases of the spinner timer. UI thread only.
#include "app/SpinnerStep.h"

SpinnerStep OnSpinnerTimerStep(const SpinnerFlags& flags) {
  if (flags.extractBusy) return {SpinnerAction::kShow, L"安装中!"};
  if (flags.archiveBusy || flags.partsBusy) return {SpinnerAction::kHide, nullptr};
  if (flags.retryCount > 5) return {SpinnerAction::kLeave, nullptr};
  if (!flags.archiveHashing && !flags.partsHashing) return {SpinnerAction::kLeave, nullptr};
  return {SpinnerAction::kShow, L"校验文件中..."};
}
