// The CA bundle of the program's resources (type "CRT", id 6085): the only authorities any TLS
// context of the engine trusts. Read and parsed once into one certificate store, which every TLS
// context then shares read-only.
#pragma once

typedef struct ssl_ctx_st SSL_CTX;

enum class CaBundleResult {
  kOk,
  kNoResource,  // the resource is missing or empty
  kUnusable,    // no certificate store, or no certificate could be read from the bundle
};

// Makes the context trust the bundle alone: its certificate store becomes the shared store of the
// bundle's certificates and CRLs (a context whose own store carries other verification flags
// than the first one's gets the bundle added to that store instead).
CaBundleResult AddCaBundleToContext(SSL_CTX* ctx);
