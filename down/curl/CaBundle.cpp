// Loading of the embedded CA bundle once per process, and one certificate store of it that every
// TLS context shares.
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

// The store takes its own reference of each object; the shared ones are never written.
void AddBundle(const CaBundle& bundle, X509_STORE* store) {
  for (X509* cert : bundle.certs) X509_STORE_add_cert(store, cert);
  for (X509_CRL* crl : bundle.crls) X509_STORE_add_crl(store, crl);
}

unsigned long StoreFlags(X509_STORE* store) {
  return X509_VERIFY_PARAM_get_flags(X509_STORE_get0_param(store));
}

// One store of the bundle for the life of the process, with the verification flags of the first
// context's own store (libcurl sets them on every context of the engine's requests alike: peer
// verification, no CRL file). Adding the bundle's certificates to each new context cost every
// connection 148 insertions into a store that sorts itself again at each one, and the store's
// release at the connection's end; a store only read is safe to share between threads, and
// OpenSSL locks its own look-ups. Null when it could not be made.
X509_STORE* SharedStore(const CaBundle& bundle, X509_STORE* first) {
  static X509_STORE* const shared = [&]() -> X509_STORE* {
    X509_STORE* store = X509_STORE_new();
    if (!store) return nullptr;
    AddBundle(bundle, store);
    X509_STORE_set_flags(store, StoreFlags(first));
    return store;
  }();
  return shared;
}

}  // namespace

CaBundleResult AddCaBundleToContext(SSL_CTX* ctx) {
  const CaBundle& bundle = SharedCaBundle();
  if (!bundle.found) return CaBundleResult::kNoResource;
  X509_STORE* own = ctx ? SSL_CTX_get_cert_store(ctx) : nullptr;
  if (!own || bundle.certs.empty()) return CaBundleResult::kUnusable;
  X509_STORE* shared = SharedStore(bundle, own);
  if (shared && StoreFlags(shared) == StoreFlags(own)) {
    SSL_CTX_set1_cert_store(ctx, shared);  // takes a reference; frees the context's own store
  } else {
    AddBundle(bundle, own);  // a context set up otherwise keeps its flags, with the bundle
  }
  return CaBundleResult::kOk;
}
