#pragma once
// Whether this session offers a Secret Service, asked without storing anything; used once, to
// choose where the login key is kept.

#include <string>

enum class SecretServicePresence {
    Answers,  // it looked the key up (found or not)
    Absent,   // no session bus, or nothing owns the service's name on it
    Fails,    // a service is there but the look-up failed; the reason is in `error`
};

SecretServicePresence probeSecretService(std::string* error);
