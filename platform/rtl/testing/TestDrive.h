#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Sets an environment variable (nullptr: unsets it) for a scope and restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// Runs body in a child process as the user nobody when this process is root (so that file
// permissions apply), as this user otherwise; returns body's result, or 99 when the child
// could not drop its privileges. The drive folder is opened to others for the child.
int RunUnprivileged(const std::filesystem::path& folder, const std::function<int()>& body);

// The access mode (O_RDONLY, O_WRONLY, O_RDWR) of every descriptor this process holds on
// path, as /proc/self/fdinfo reports it.
std::vector<int> AccessModesOf(const std::filesystem::path& path);

// Makes a Unix domain socket at path, as a server listening there leaves it; whether it
// could.
bool MakeSocket(const std::filesystem::path& path);

// A temporary drive C for a test: a fresh folder that CODECOUNT_DRIVE_C points to while the
// object lives, removed with everything in it afterwards.
class TestDrive {
public:
    TestDrive();
    ~TestDrive();
    TestDrive(const TestDrive&) = delete;
    TestDrive& operator=(const TestDrive&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    // Writes bytes to a file in the drive folder, named as on Linux ("test2.txt").
    std::filesystem::path Write(const std::string& name, std::string_view bytes) const;

private:
    std::filesystem::path folder_;
    std::unique_ptr<ScopedEnv> drive_;
};
