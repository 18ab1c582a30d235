# The libcurl half of the engine: NN_Down_nn, CDownNN, its transfer threads and callbacks, the
# HTTPS size probes and the CA bundle that every TLS context trusts (included by down/).
target_sources(rv_down PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CurlGlobal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryHeaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaBundle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SecureHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TlsSessions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SetupGate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpsSize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurlCallbacks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LiveTransfers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurlDownThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TlsThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FewThreads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownNN.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownNNApi.cpp
)
target_link_libraries(rv_down PUBLIC rv::curl)
