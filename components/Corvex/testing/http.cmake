# The fake JSON-command backend (HTTP): a loopback Boost.Beast server that tests and benchmarks
# start in-process, and the checks the backend's access layer makes of a command.
find_package(Boost REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)

qan_add_library(corvex_fake_http STATIC
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/src/FakeBackend.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/FakeBackendChecks.cpp
  PUBLIC_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/include
  LIBS
    PUBLIC Threads::Threads
    PRIVATE Boost::boost OpenSSL::Crypto nlohmann_json::nlohmann_json)

qan_add_test(corvex_fake_http_tests LABELS corvex qanmachttp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/FakeBackendChecks_test.cpp
  LIBS corvex_fake_http nlohmann_json::nlohmann_json)
