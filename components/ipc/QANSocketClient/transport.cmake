# The record, the frame, the socket client and the session-bound socket.
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)

list(APPEND PIPLET_SOURCES
  QANSocketClient/src/fd_io.cpp
  QANSocketClient/src/frame_format.cpp
  QANSocketClient/src/log_gate.cpp
  QANSocketClient/src/log_redaction.cpp
  QANSocketClient/src/PeerCheck.cpp
  QANSocketClient/src/QANSessionSocket.cpp
  QANSocketClient/src/QANSocketClient.cpp
  QANSocketClient/src/QANSocketMsgData.cpp
  QANSocketClient/src/record_codec.cpp
)
list(APPEND PIPLET_LIBS QANMacLog qan_text nlohmann_json::nlohmann_json Threads::Threads)

if(QAN_BUILD_TESTS)
  set(_transport_tests ${CMAKE_CURRENT_SOURCE_DIR}/QANSocketClient/tests)

  # The scripted server side of the wire format; its flags are listed at the top of its source.
  add_executable(piplet_test_server ${_transport_tests}/piplet_test_server.cpp)
  target_link_libraries(piplet_test_server PRIVATE Piplet nlohmann_json::nlohmann_json)

  # For IPC tests: TestServerProcess (runs piplet_test_server), LogCapture, EventRecorder.
  add_library(piplet_test_support STATIC
    ${_transport_tests}/log_capture.cpp
    ${_transport_tests}/test_server_process.cpp)
  target_include_directories(piplet_test_support PUBLIC ${_transport_tests})
  target_link_libraries(piplet_test_support PUBLIC Piplet qan_testsupport)
  target_compile_definitions(piplet_test_support
    PUBLIC PIPLET_TEST_SERVER="$<TARGET_FILE:piplet_test_server>")
  add_dependencies(piplet_test_support piplet_test_server)

  qan_add_test(piplet_transport_tests LABELS lowlevel ipc
    SOURCES
      ${_transport_tests}/log_gate_test.cpp
      ${_transport_tests}/log_redaction_test.cpp
      ${_transport_tests}/QANSessionSocket_test.cpp
      ${_transport_tests}/QANSocketClient_test.cpp
      ${_transport_tests}/QANSocketMsgData_test.cpp
      ${_transport_tests}/record_codec_test.cpp
    LIBS Piplet piplet_test_support nlohmann_json::nlohmann_json)
  # The log redaction is internal; its test reads the private header.
  target_include_directories(piplet_transport_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/QANSocketClient/src)
endif()
