// Servalo: the per-user background service that owns the IPC socket and routes every message
// between the store, the engines and the shortcut processes.
//
// How to start it in a test (the start contract):
//   command      <build>/Servalo/Servalo            (no arguments; none are read)
//   environment  HOME, XDG_STATE_HOME, XDG_DATA_HOME, TMPDIR and QAN_APPLICATIONS_DIR from
//                qan::testsupport::TestRoot; every path below follows them. Optional:
//                SERVALO_LOG_LEVEL=0..5 (default 1): lines below it are not written; 2 (info)
//                leaves out the line per routed message ("%ld收到完整消息: %@" and the forwards).
//   socket       qan::paths::socketPath("qanMac.<uid>.socket"), i.e. $TMPDIR/qanMac.<uid>.socket,
//                mode 0600; the same path getSharedQANSocketEngineInstance() connects to.
//   log          standard output and standard error are appended to
//                qan::paths::logs("com.velmora.qanmac") / "servalo.err"
//                ($XDG_STATE_HOME/qandor/Logs/com.velmora.qanmac/servalo.err). The service's
//                own lines wait up to a tenth of a second in "servalo.err.mmap" beside it
//                (lines at ERROR and above do not wait, and SIGTERM or SIGINT writes them out
//                before it ends the service); a test that reads the log while the service
//                runs waits for the line it expects, with a deadline. Lines a crashed service
//                left there are appended by the next start.
//   listening    once the socket accepts, the log receives the line
//                "[UDS] Daemon started. Listening at: <socket path>". A connect() succeeds a
//                moment earlier, as soon as the socket listens: what is sent then waits in the
//                socket until the service's parts are in place and it accepts.
//   exit         0 when another service already answers on the socket; 1 when the socket
//                cannot be set up (also when a non-socket or another user's file holds the
//                path). Otherwise it runs until a signal ends it: stop it with SIGTERM by pid.
//   the store    started on demand as <QAN_APPLICATIONS_DIR>/Storvane.app/Contents/MacOS/Storvane
//                (else VelmoraQandor.app/Contents/MacOS/VelmoraQandor) with "--runBackground"
//                for a hidden start, detached, its output appended to servalo.err. A test puts
//                its stand-in store there (a copy or a symlink with that name).
//   ports        while "domainProbeEnabled" is on (the default) the first free one of
//                127.0.0.1:13900-13902 takes domain-probe tickets; none free is only logged.

#include "ServaloService.h"
#include "ServiceParts.h"

int main() { return servalo::runService(servalo::serviceParts()); }
