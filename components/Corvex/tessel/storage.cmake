# list(APPEND TESSEL_SOURCES src/...) and qan_add_test(...) for this layer
