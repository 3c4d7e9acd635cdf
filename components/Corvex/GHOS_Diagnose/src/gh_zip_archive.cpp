#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sys/stat.h>
#include <zip.h>

#include "GHOS_Diagnose/GHZipArchive.h"

namespace fs = std::filesystem;

namespace {

struct ProgressState {
    const GHZipArchive::Progress* progress;
    std::size_t total;
    std::size_t reported;
};

void onZipProgress(zip_t*, double fraction, void* userData) {
    auto* state = static_cast<ProgressState*>(userData);
    const auto done = std::min(
        state->total,
        static_cast<std::size_t>(std::floor(fraction * static_cast<double>(state->total))));
    if (done <= state->reported) return;
    state->reported = done;
    (*state->progress)(done, state->total);
}

bool isPlainRegularFile(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

}  // namespace

bool GHZipArchive::createFromDirectoryContents(const std::string& zipPath,
                                               const std::string& directory,
                                               const std::optional<std::string>& password,
                                               const Progress& progress, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) return fail(error, "not a directory: " + directory);
    Entries entries;
    fs::recursive_directory_iterator it(directory, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink(ec) && it->is_regular_file(ec)) {
            entries.emplace_back(fs::relative(it->path(), directory, ec).generic_string(),
                                 it->path().string());
        }
    }
    if (ec) return fail(error, "cannot list " + directory + ": " + ec.message());
    std::sort(entries.begin(), entries.end());
    return createFromEntries(zipPath, entries, password, progress, error);
}

bool GHZipArchive::createFromEntries(const std::string& zipPath, const Entries& entries,
                                     const std::optional<std::string>& password,
                                     const Progress& progress, std::string* error) {
    const bool encrypt = password && !password->empty();
    if (encrypt && !zip_encryption_method_supported(ZIP_EM_AES_256, 1)) {
        return fail(error, "this libzip cannot write AES-256 entries");
    }
    int openError = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError);
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, openError);
        std::string message =
            std::string("cannot create ") + zipPath + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return fail(error, message);
    }
    auto abandon = [&](const std::string& message) {
        zip_discard(archive);
        return fail(error, message);
    };
    for (const auto& [name, source] : entries) {
        if (!isPlainRegularFile(source)) continue;
        zip_source_t* src = zip_source_file(archive, source.c_str(), 0, -1);
        if (!src) return abandon("cannot read " + source + ": " + zip_strerror(archive));
        const zip_int64_t index = zip_file_add(archive, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            return abandon("cannot add " + name + ": " + zip_strerror(archive));
        }
        if (encrypt && zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index),
                                               ZIP_EM_AES_256, password->c_str()) != 0) {
            return abandon("cannot encrypt " + name + ": " + zip_strerror(archive));
        }
    }
    ProgressState state{&progress, static_cast<std::size_t>(zip_get_num_entries(archive, 0)), 0};
    if (state.total == 0) return abandon("no files to archive");
    if (progress) {
        zip_register_progress_callback_with_state(archive, 0.0, onZipProgress, nullptr, &state);
    }
    if (zip_close(archive) != 0)
        return abandon("cannot write " + zipPath + ": " + zip_strerror(archive));
    return true;
}
