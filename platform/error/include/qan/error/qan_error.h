#pragma once
// An error as the product reports it across components: a domain, a code and a message.
//
//   QANError err{"QANMacLogin", -4, "未设置jsonCmd代理"};
//   if (err) completion(false, err);              // a default-made value means "no error"
//
// Codes are the ones each domain documents; 0 in an empty domain is "no error".

#include <cstdint>
#include <string>

struct QANError {
    std::string domain;
    int64_t code = 0;
    std::string message;

    explicit operator bool() const { return !domain.empty() || code != 0; }
    friend bool operator==(const QANError&, const QANError&) = default;
};

// The form log lines use: "<domain> <code>: <message>", or "(null)" for no error.
inline std::string describe(const QANError& error) {
    return error ? error.domain + " " + std::to_string(error.code) + ": " + error.message
                 : "(null)";
}
