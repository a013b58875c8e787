#include "RuntimeFolder.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

bool IsUsableRuntimeFolder(const char* path) {
    struct stat status {};
    return path && *path && stat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & 07777) == 0700;
}

PrivateRuntimeFolder::PrivateRuntimeFolder() {
    if (IsUsableRuntimeFolder(std::getenv("XDG_RUNTIME_DIR")))
        return;
    std::error_code error;
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "codecount-XXXXXX").string();
    if (error)
        pattern = "/tmp/codecount-XXXXXX";
    // mkdtemp makes it with mode 0700, as Qt wants. Should it fail, Qt's own fallback and
    // its warning stay: that is a real problem of the machine's.
    if (!mkdtemp(pattern.data()))
        return;
    made_ = pattern;
    (void)setenv("XDG_RUNTIME_DIR", made_.c_str(), 1);
}

PrivateRuntimeFolder::~PrivateRuntimeFolder() {
    if (made_.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(made_, error);
}
