# list(APPEND PIPLET_SOURCES <path relative to components/ipc>) and qan_add_test(...) for this layer
