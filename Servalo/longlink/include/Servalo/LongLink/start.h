#pragma once
// The service's long link, for its start-up: fills the slot `LaterServices::startLongLink`.
//
//   later.startLongLink = servalo::longlink::start;

namespace servalo {
class QANMessageCenter;
}

namespace servalo::longlink {

// Starts the shared long-link manager with `center`; on the main thread, once the centre
// serves. The centre must live for the rest of the process.
void start(QANMessageCenter& center);

}  // namespace servalo::longlink
