# Instances, registry, typed access, backup and restore, the log function, the object interface.
list(APPEND TESSEL_SOURCES
  src/ArchivedValueCoder.cpp
  src/NameSpace.cpp
  src/StorePath.cpp
  src/TesselBackup.cpp
  src/TesselFiles.cpp
  src/TesselKeys.cpp
  src/TesselLibrary.cpp
  src/TesselLog.cpp
  src/TesselTyped.cpp
  src/libTessel/TesselAutoCleanUp.cpp
  src/libTessel/TesselClass.cpp
  src/libTessel/TesselHandler.cpp
  src/libTessel/TesselInstance.cpp
  src/libTessel/TesselMigration.cpp
  src/libTessel/TesselNameSpace.cpp
  src/libTessel/TesselRegistry.cpp
  src/libTessel/TesselStoredFiles.cpp
)
list(APPEND TESSEL_PRIVATE_LIBS qan_dispatch qan_defaults qan_paths)

qan_add_test(tessel_api_tests LABELS lowlevel tessel
  SOURCES
    tests/ArchivedValueCoder_test.cpp
    tests/StorePath_test.cpp
    tests/TesselBackup_test.cpp
    tests/TesselLog_test.cpp
    tests/TesselMultiProcess_test.cpp
    tests/TesselObjectInterface_test.cpp
    tests/TesselTyped_test.cpp
  LIBS tessel qan_testsupport qan_defaults)
