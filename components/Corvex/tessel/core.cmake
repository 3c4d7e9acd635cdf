# Store files, loading and writing, compaction, key expiry.
list(APPEND TESSEL_SOURCES
  src/ExpireDate.cpp
  src/Tessel.cpp
  src/TesselActualSize.cpp
  src/TesselCompaction.cpp
  src/TesselExpire.cpp
  src/TesselLoad.cpp
  src/TesselMaintenance.cpp
  src/TesselMetaInfo.cpp
  src/TesselWrite.cpp
)

qan_add_test(tessel_core_tests LABELS lowlevel tessel
  SOURCES
    tests/StoreFormat_test.cpp
    tests/StoreRecovery_test.cpp
    tests/StoreCompaction_test.cpp
    tests/StoreExpiry_test.cpp
    tests/StoreMultiProcess_test.cpp
  LIBS tessel qan_testsupport ZLIB::ZLIB)
