// Entry point of RavelinDownloader.exe (the application arrives with its own subsystem).
#include <winsock2.h>
#include <windows.h>

#include <archive.h>
#include <curl/curl.h>
#include <json/json.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Touch every linked library so that the link proves they are complete.
  Json::Value v(curl_version());
  v.append(archive_version_string());
  return v.size() == 2 ? 0 : 1;
}
