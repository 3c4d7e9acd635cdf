#pragma once
// How a store identifier becomes file names and a registry key.
//
//   auto data = tessel::mappedKVPathWithID("a/b", "/root");  // /root/specialCharacter/<md5>
//   auto meta = tessel::crcPathWithPath(data);               // ... + ".crc"

#include <string>

namespace tessel {

// 32 lowercase hexadecimal digits of the MD5 of the bytes.
std::string md5(const std::string& bytes);

// True when the identifier holds \ / : * ? " < > | or a zero byte.
bool isPathUnsafe(const std::string& mmapID);

// Data file path. An empty rootPath means the default root; a given root is made absolute.
// Creates the caller root's "specialCharacter" directory when the identifier needs it.
std::string mappedKVPathWithID(const std::string& mmapID, const std::string& rootPath = {});

// Meta file path: the data file path + ".crc".
std::string crcPathWithPath(const std::string& dataPath);

// Journal of a rewrite in place: the data file path + ":rewrite". No store's own file can have
// that name: identifiers with a ':' are stored under their MD5 digest.
std::string journalPathWithPath(const std::string& dataPath);

// Registry key: MD5 of the real (or given, absolute) root + "/" + identifier.
std::string mmapedKVKey(const std::string& mmapID, const std::string& rootPath = {});

// The identifier itself for the default root, else MD5 of root + "/" + identifier.
std::string legacyMmapedKVKey(const std::string& mmapID, const std::string& rootPath = {});

}  // namespace tessel
