#pragma once
// Error domains and codes of the HTTP client.
//
// Errors of the client itself use the two domains below. Transport failures (no connection,
// time-out, a malformed answer) come in QANMacHttpErrorDomainTransport with the libcurl code
// and its text; answers the client does not accept (a status outside 200 to 299, a content
// type that is not JSON, a body that does not parse) in QANMacHttpErrorDomainResponse; a
// request that cannot be encoded in QANMacHttpErrorDomainSerialization.

#include <cstdint>

inline constexpr const char* QANMacHttpErrorDomainClient = "QANMacHttp_client";
inline constexpr const char* QANMacHttpErrorDomainAcc = "QANMacHttp_acc";
inline constexpr const char* QANMacHttpErrorDomainTransport = "QANMacHttp_transport";
inline constexpr const char* QANMacHttpErrorDomainResponse = "QANMacHttp_response";
inline constexpr const char* QANMacHttpErrorDomainSerialization = "QANMacHttp_serialization";

inline constexpr int64_t QANMacHttpErrorRequestNil = -10001;         // "request is nil"
inline constexpr int64_t QANMacHttpErrorNotSupportVersion = -10002;  // "not support version"
inline constexpr int64_t QANMacHttpErrorNoApi = -10003;              // "request no api"
inline constexpr int64_t QANMacHttpErrorNoScene = -10004;            // "request no scene"
inline constexpr int64_t QANMacHttpErrorResponseNil = -10005;        // "responseObject is nil"
inline constexpr int64_t QANMacHttpErrorResponseNotDictionary = -10006;

// QANMacHttpErrorDomainResponse: the HTTP status itself for a status outside 200 to 299, or:
inline constexpr int64_t QANMacHttpErrorUnacceptableContentType = -1016;
inline constexpr int64_t QANMacHttpErrorBodyNotJson = -1017;
// QANMacHttpErrorDomainSerialization:
inline constexpr int64_t QANMacHttpErrorCannotEncode = -1;
