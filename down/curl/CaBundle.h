// The CA bundle of the program's resources (type "CRT", id 6085): the only authorities any TLS
// context of the engine trusts. Read and parsed once, then shared read-only by every handshake.
#pragma once

typedef struct ssl_ctx_st SSL_CTX;

enum class CaBundleResult {
  kOk,
  kNoResource,  // the resource is missing or empty
  kUnusable,    // no certificate store, or no certificate could be read from the bundle
};

// Adds every certificate and CRL of the bundle to the context's certificate store.
CaBundleResult AddCaBundleToContext(SSL_CTX* ctx);
