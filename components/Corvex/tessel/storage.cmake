# Encoding, mapped files and locks, cipher.
list(APPEND TESSEL_SOURCES
  src/AESCrypt.cpp
  src/CodedInputData.cpp
  src/CodedInputDataCrypt.cpp
  src/CodedOutputData.cpp
  src/File.cpp
  src/FileLock.cpp
  src/FileUtil.cpp
  src/KeyValueHolder.cpp
  src/KeyValueHolderCrypt.cpp
  src/MemoryFile.cpp
  src/MiniPBCoder.cpp
  src/TesselBuffer.cpp
  src/ThreadLock.cpp
)

qan_add_test(tessel_storage_tests LABELS lowlevel tessel
  SOURCES
    tests/AESCrypt_test.cpp
    tests/CodedInputDataCrypt_test.cpp
    tests/DecoderCorpus_test.cpp
    tests/FileLock_test.cpp
    tests/FileUtil_test.cpp
    tests/MemoryFile_test.cpp
    tests/MiniPBCoder_test.cpp
    tests/PBEncoding_test.cpp
    tests/TesselBuffer_test.cpp
  LIBS tessel qan_testsupport OpenSSL::Crypto)

# Coverage-guided fuzzing of the decoders; libFuzzer comes with clang only.
if(CMAKE_CXX_COMPILER_ID STREQUAL Clang)
  add_executable(tessel_decoder_fuzz fuzz/tessel_decoder_fuzz.cpp)
  target_compile_options(tessel_decoder_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(tessel_decoder_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(tessel_decoder_fuzz PRIVATE tessel)
endif()
