// The TLS of a many-file call: its connections resume the call's TLS sessions and no other
// call's, and every TLS context shares one store of the embedded CA bundle and trusts nothing
// more.
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "DownTestSupport.h"
#include "HttpsTestSupport.h"
#include "N1TestSupport.h"
#include "down/curl/CaBundle.h"
#include "down/curl/SetupGate.h"

using namespace downtest;

namespace {

class HttpsSessions : public HttpsTest {
 protected:
  // count files prefix0.bin ... served on the mirror, and their list.
  std::string ServeList(const std::string& prefix, int count) {
    std::vector<std::string> urls;
    for (int i = 0; i < count; ++i) {
      std::string name = prefix + std::to_string(i) + ".bin";
      Serve(name, 50000);
      urls.push_back(HttpsUrl(MirrorPort(), name));
    }
    return MirrorList(urls);
  }
};

// One file: the transfer's connection comes after the probe's, and resumes its session.
TEST_F(HttpsSessions, ATransferResumesTheSessionOfItsProbe) {
  std::string list = ServeList("single", 1);
  ResetSetupCounts();
  ASSERT_EQ(1, Down(list));
  EXPECT_EQ(2, GatedConnections());
  EXPECT_EQ(1, ResumedConnections());
}

// Many files: every transfer starts after the probes ended, so none makes a full handshake;
// probes that start after another one's handshake ended resume too.
TEST_F(HttpsSessions, TheConnectionsOfACallResumeItsSessions) {
  const int files = 24;
  std::string list = ServeList("many", files);
  ResetSetupCounts();
  ASSERT_EQ(1, Down(list));
  EXPECT_EQ(2 * files, GatedConnections());
  EXPECT_GE(ResumedConnections(), files);
}

// A call starts with no session: the next call's first connection verifies the server again.
TEST_F(HttpsSessions, ACallResumesNoSessionOfAnEarlierCall) {
  std::string first = ServeList("first", 1), second = ServeList("second", 1);
  ASSERT_EQ(1, Down(first));
  ResetSetupCounts();
  ASSERT_EQ(1, Down(second));
  EXPECT_EQ(2, GatedConnections());
  EXPECT_EQ(1, ResumedConnections());
}

// Two contexts made as libcurl makes them: both get the one store, which holds the bundle's
// certificate (the test CA) and nothing else, with the flags the context's own store had.
TEST(HttpsCaStore, EveryContextSharesOneStoreOfTheBundle) {
  SSL_CTX* first = SSL_CTX_new(TLS_client_method());
  SSL_CTX* second = SSL_CTX_new(TLS_client_method());
  ASSERT_TRUE(first && second);
  const unsigned long flags = X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN;
  X509_STORE_set_flags(SSL_CTX_get_cert_store(first), flags);
  X509_STORE_set_flags(SSL_CTX_get_cert_store(second), flags);
  ASSERT_EQ(CaBundleResult::kOk, AddCaBundleToContext(first));
  ASSERT_EQ(CaBundleResult::kOk, AddCaBundleToContext(second));
  X509_STORE* store = SSL_CTX_get_cert_store(first);
  EXPECT_EQ(store, SSL_CTX_get_cert_store(second));
  EXPECT_EQ(1, sk_X509_OBJECT_num(X509_STORE_get0_objects(store)));
  EXPECT_EQ(flags, X509_VERIFY_PARAM_get_flags(X509_STORE_get0_param(store)));

  // A context whose store carries other flags keeps its own store and its flags, with the bundle.
  SSL_CTX* other = SSL_CTX_new(TLS_client_method());
  ASSERT_TRUE(other);
  X509_STORE* own = SSL_CTX_get_cert_store(other);
  X509_STORE_set_flags(own, X509_V_FLAG_CRL_CHECK);
  ASSERT_EQ(CaBundleResult::kOk, AddCaBundleToContext(other));
  EXPECT_EQ(own, SSL_CTX_get_cert_store(other));
  EXPECT_EQ(1, sk_X509_OBJECT_num(X509_STORE_get0_objects(own)));
  EXPECT_EQ(static_cast<unsigned long>(X509_V_FLAG_CRL_CHECK),
            X509_VERIFY_PARAM_get_flags(X509_STORE_get0_param(own)));
  SSL_CTX_free(other);

  // The contexts hold references: the store outlives them for the next ones.
  SSL_CTX_free(first);
  SSL_CTX_free(second);
  SSL_CTX* third = SSL_CTX_new(TLS_client_method());
  X509_STORE_set_flags(SSL_CTX_get_cert_store(third), flags);
  ASSERT_EQ(CaBundleResult::kOk, AddCaBundleToContext(third));
  EXPECT_EQ(store, SSL_CTX_get_cert_store(third));
  EXPECT_EQ(1, sk_X509_OBJECT_num(X509_STORE_get0_objects(store)));
  SSL_CTX_free(third);
}

}  // namespace
