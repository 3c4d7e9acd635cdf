# The socket engine: roles, requests with ids, responses, events and handlers by action.
find_package(nlohmann_json REQUIRED)
list(APPEND PIPLET_SOURCES
  QANSocketClient/src/QANSocketEngine.cpp
  QANSocketClient/src/QANSocketEngineService.cpp
  QANSocketClient/src/QANServiceStarter.cpp)
list(APPEND PIPLET_LIBS qan_paths qan_dispatch QANMacLog nlohmann_json::nlohmann_json)

if(QAN_BUILD_TESTS)
  qan_add_test(piplet_engine_tests LABELS lowlevel ipc
    SOURCES QANSocketClient/tests/QANSocketEngine_test.cpp
    LIBS Piplet piplet_test_support qan_testsupport QANMacLog nlohmann_json::nlohmann_json)
endif()
