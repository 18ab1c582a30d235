// A program of its own for down_https_environment, started with the user's variables already in
// its environment, as the installer is:  https_environment_child <url> <folder> <report file>
// Uses OpenSSL first the way any code but libcurl would (default settings, which load a
// configuration where OpenSSL is built to), then downloads the URL into the folder with
// NN_Down_nn. The report file gets OpenSSL's processor-feature line and the call's result.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include "down/DownApi.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int started = OPENSSL_init_ssl(0, nullptr);
  std::string list = std::string(argv[1]) + "\r\n";
  int result = NN_Down_nn(list.c_str(), argv[2], nullptr, 1, 500);
  FILE* report = fopen(argv[3], "wb");
  if (!report) return 3;
  fprintf(report, "started %d\n%s\nresult %d\n", started, OPENSSL_info(OPENSSL_INFO_CPU_SETTINGS), result);
  fclose(report);
  return 0;
}
