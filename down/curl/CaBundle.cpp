// Loading of the embedded CA bundle once per process and its use in each TLS context.
#include "down/curl/CaBundle.h"

#include <winsock2.h>
#include <windows.h>

#include <vector>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "helpers/Resources.h"

namespace {

const WORD kCaBundleId = 6085;
const wchar_t kCaBundleType[] = L"CRT";

struct CaBundle {
  bool found = false;
  std::vector<X509*> certs;     // owned for the life of the process
  std::vector<X509_CRL*> crls;
};

CaBundle LoadCaBundle() {
  CaBundle bundle;
  HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(kCaBundleId), kCaBundleType);
  DWORD size = res ? SizeofResource(nullptr, res) : 0;
  if (size == 0) return bundle;
  std::vector<char> text(size + 1);
  if (!LoadResourceToBuffer(MAKEINTRESOURCEW(kCaBundleId), text.data(), text.size(),
                            kCaBundleType)) {
    return bundle;
  }
  bundle.found = true;

  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(size));
  if (!bio) return bundle;
  STACK_OF(X509_INFO)* items = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!items) return bundle;
  for (int i = 0; i < sk_X509_INFO_num(items); ++i) {
    X509_INFO* item = sk_X509_INFO_value(items, i);
    // Take the objects over from the item, so freeing the items leaves them to the bundle.
    if (item->x509) {
      bundle.certs.push_back(item->x509);
      item->x509 = nullptr;
    }
    if (item->crl) {
      bundle.crls.push_back(item->crl);
      item->crl = nullptr;
    }
  }
  sk_X509_INFO_pop_free(items, X509_INFO_free);
  return bundle;
}

const CaBundle& SharedCaBundle() {
  static const CaBundle bundle = LoadCaBundle();  // once; concurrent first callers wait
  return bundle;
}

}  // namespace

CaBundleResult AddCaBundleToContext(SSL_CTX* ctx) {
  const CaBundle& bundle = SharedCaBundle();
  if (!bundle.found) return CaBundleResult::kNoResource;
  X509_STORE* store = ctx ? SSL_CTX_get_cert_store(ctx) : nullptr;
  if (!store || bundle.certs.empty()) return CaBundleResult::kUnusable;
  // The store takes its own reference of each object; the shared ones are never written.
  for (X509* cert : bundle.certs) X509_STORE_add_cert(store, cert);
  for (X509_CRL* crl : bundle.crls) X509_STORE_add_crl(store, crl);
  return CaBundleResult::kOk;
}
