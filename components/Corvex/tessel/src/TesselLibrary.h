#pragma once
// Process-wide state of the library: the registry of open instances, its lock and the roots.
// Internal to the store.

#include <string>
#include <unordered_map>

namespace tessel {

class Tessel;
class ThreadLock;

using TesselRegistryMap = std::unordered_map<std::string, Tessel*>;

// Creates the registry and its lock, once per process.
void setUpLibraryOnce();

// nullptr until the one-time set-up has run (initializeTessel or nameSpace); recursive.
ThreadLock* registryLock();

// nullptr before the one-time set-up and after onExit. Guarded by registryLock().
TesselRegistryMap* instanceRegistry();

// The open instance registered under `key`, or nullptr. Guarded by registryLock().
Tessel* findOpenInstance(const std::string& key);

// An optional string argument, empty when absent.
inline std::string argOrEmpty(const std::string* text) { return text ? *text : std::string(); }

// The default root of every store: absolute, without a trailing "/"; empty before
// initializeTessel.
const std::string& realRootDir();

// Deletes every open instance and forgets the roots, the handlers and the log settings, so the
// core is as in a process that has not initialised it (the registry stays usable, also after
// onExit). Only for test programs; see tessel/testing/LibraryReset.h.
void resetCoreLibrary();

}  // namespace tessel
