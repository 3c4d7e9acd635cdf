# Service installation and start, and the monitor reports of the IPC's life events.
list(APPEND PIPLET_SOURCES
  src/service_control.cpp
  src/ServerInstaller.cpp
  src/QANSocketEngineStartServer.cpp
  src/PipletMonitor.cpp)
list(APPEND PIPLET_LIBS qan_launchagent qan_process qan_paths qan_dispatch QANMacLog)

if(QAN_BUILD_TESTS)
  # Listens on the per-user socket like the service does; started by the tests under its name.
  add_executable(piplet_service_stub tests/service_stub.cpp)
  target_link_libraries(piplet_service_stub PRIVATE qan_paths)

  qan_add_test(piplet_service_tests LABELS lowlevel ipc
    SOURCES tests/ServerInstaller_test.cpp tests/PipletMonitor_test.cpp
    LIBS Piplet piplet_test_support qan_launchagent qan_process qan_paths qan_dispatch
         qan_testsupport)
  target_include_directories(piplet_service_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_definitions(piplet_service_tests
    PRIVATE PIPLET_SERVICE_STUB="$<TARGET_FILE:piplet_service_stub>")
  add_dependencies(piplet_service_tests piplet_service_stub)
endif()
