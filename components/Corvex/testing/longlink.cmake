# The fake long-link backend (WebSocket, server-sent events).
find_package(Boost REQUIRED)

qan_add_library(corvex_fake_longlink STATIC
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/src/FakeLongLink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/FakeLongLinkSse.cpp
  PUBLIC_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/include
  LIBS PRIVATE qan_backend_push_socket Boost::headers Threads::Threads)
