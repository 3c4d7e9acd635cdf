#pragma once
// For test programs that run many fixtures in one process: the shared facade is set up once
// per process and keeps the store of its extra paths open in the folders of the test that
// opened it. This waits for its queued work and puts it back as it was before the set-up,
// together with the log-diagnosis service it starts (no configuration, no upload transport).
//
//   void TearDown() override { qanlogupload::testing::resetLogUpload(); }

namespace qanlogupload::testing {

void resetLogUpload();

}  // namespace qanlogupload::testing
