// The empty transfer record that the engine fills and the application builds for its display.
#include "down/CurlTask.h"

CurlTask::CurlTask()
    : nType(6), bIncomplete(0), fp(nullptr), hWnd(nullptr),
      nLastPercent(-1),  // no percentage, so the first one is printed
      pszTempPath(nullptr), szRequestUrl(), llResumeFrom(0), llCurrent(0), dRemoteSize(0),
      dwLastSpeedTick(0), llLastSpeedBytes(0), llLastReportBytes(0), dSpeed(0), pStop(nullptr),
      pszFinalPath(nullptr), dwLastReportTick(0),
      llFileBytes(0) {}
