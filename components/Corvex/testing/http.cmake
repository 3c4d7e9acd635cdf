# The fake JSON-command backend (HTTP): a loopback Boost.Beast server that tests and benchmarks
# start in-process. The checks of a command come with the backend's access layer.
find_package(Boost REQUIRED)
find_package(Threads REQUIRED)

qan_add_library(corvex_fake_http STATIC
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/src/FakeBackend.cpp
  PUBLIC_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/include
  LIBS
    PUBLIC qan_backend_access Threads::Threads
    PRIVATE Boost::boost)
