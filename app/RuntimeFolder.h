#pragma once

#include <string>

// A runtime folder for a start with no window. Qt asks for XDG_RUNTIME_DIR as it starts,
// even on its offscreen platform, and warns on standard error where it is unset (cron, ssh,
// a service) or not the user's own with mode 0700. A count needs nothing there, so where the
// environment gives no usable folder this makes a private one for the process's lifetime
// and removes it after; a usable one is left as it is.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder();
    ~PrivateRuntimeFolder();
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

private:
    std::string made_; // empty when the environment's folder is used
};

// Whether Qt takes this folder as a runtime folder without a word: a folder of the user's
// own, mode 0700.
bool IsUsableRuntimeFolder(const char* path);
