// Every program that links the library registers its page modules while it loads, before any
// web view binds them.

#include "KestromJSAPI/QANLibraryPageModules.h"

namespace {

const bool kRegistered = [] {
    QANRegisterLibraryPageModules();
    return true;
}();

}  // namespace
