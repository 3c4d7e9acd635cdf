#include "tessel/StorePath.h"

#include <cstdio>

#include <openssl/evp.h>

#include "TesselLibrary.h"
#include "tessel/FileUtil.h"
#include "tessel/Tessel.h"
#include "tessel/TesselPredef.h"

namespace tessel {
namespace {

void makeSpecialCharacterDirectory(const std::string& rootDir) {
    const std::string dir = rootDir + "/" + kSpecialCharacterDirectoryName;
    if (!isFileExist(dir)) {
        mkPath(dir);
    }
}

std::string rootOrDefault(const std::string& rootPath) {
    return rootPath.empty() ? realRootDir() : absolutePath(rootPath);
}

}  // namespace

std::string md5(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        return {};
    }
    std::string text(length * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(text.data() + i * 2, 3, "%2.2x", digest[i]);
    }
    return text;
}

bool isPathUnsafe(const std::string& mmapID) {
    return mmapID.find_first_of(std::string("\\/:*?\"<>|\0", 10)) != std::string::npos;
}

std::string mappedKVPathWithID(const std::string& mmapID, const std::string& rootPath) {
    const std::string root = rootOrDefault(rootPath);
    if (!isPathUnsafe(mmapID)) {
        return root + "/" + mmapID;
    }
    // Checked on every call rather than once per process: the folder may have been removed,
    // or the default root set anew, since the last identifier that needed it.
    makeSpecialCharacterDirectory(root);
    return root + "/" + kSpecialCharacterDirectoryName + "/" + md5(mmapID);
}

std::string crcPathWithPath(const std::string& dataPath) { return dataPath + kCRCSuffix; }

std::string journalPathWithPath(const std::string& dataPath) { return dataPath + kJournalSuffix; }

std::string mmapedKVKey(const std::string& mmapID, const std::string& rootPath) {
    return md5(rootOrDefault(rootPath) + "/" + mmapID);
}

std::string legacyMmapedKVKey(const std::string& mmapID, const std::string& rootPath) {
    if (rootPath.empty() || rootPath == Tessel::getRootDir()) {
        return mmapID;
    }
    return md5(rootPath + "/" + mmapID);
}

}  // namespace tessel
