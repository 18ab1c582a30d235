// The process-wide settings of the browser control that harden its host, which runs with
// administrator rights: set for the process before the first view creates its control.
#pragma once

// Turns on, for the whole process (CoInternetSetFeatureEnabled, SET_FEATURE_ON_PROCESS), the
// feature controls that keep pages from installing or running code, from leading into a more
// trusted zone and from opening windows or files, Internet Explorer's own settings for itself.
// A feature set for the process is no longer read from the registry, where a program of the
// user could turn it off (HKCU\...\FeatureControl). The first call sets them; later calls do
// nothing. A feature the system refuses is traced (a debugger string) and left as it is.
void HardenBrowserFeatures();
