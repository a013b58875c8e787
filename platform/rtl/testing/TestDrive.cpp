/*
 * Gives tests a throwaway drive folder and the surroundings to go with it. TestDrive joins a fresh
 * folder to a ScopedEnv that points the program at it, and undoes both in reverse order. The free
 * functions run code under ordinary file permissions, look up a file's open descriptors through
 * /proc, and leave a socket in the file system.
 */
#include "TestDrive.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

TestDrive::TestDrive() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "codecount-drive-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary drive folder");
    folder_ = pattern;
    drive_ = std::make_unique<ScopedEnv>("CODECOUNT_DRIVE_C", folder_.c_str());
}

TestDrive::~TestDrive() {
    drive_.reset();
    std::error_code ignored;
    // A test may have taken permissions away from the folder; without them its entries could not
    // be removed. Errors are dropped because a destructor must not throw.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(folder_, ignored);
}

std::filesystem::path TestDrive::Write(const std::string& name, std::string_view bytes) const {
    auto path = folder_ / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    return path;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        // Copied, because the setenv below may invalidate the pointer. The flag tells a variable
        // set to an empty value from one that was unset.
        previous_ = old;
        hadPrevious_ = true;
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (hadPrevious_)
        setenv(name_.c_str(), previous_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

int RunUnprivileged(const std::filesystem::path& folder, const std::function<int()>& body) {
    namespace fs = std::filesystem;
    // mkdtemp leaves the folder open to its owner alone. Only the folder itself is changed, not
    // the files in it.
    fs::permissions(folder,
                    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    fs::perm_options::add);
    const pid_t child = fork();
    if (child < 0)
        return 98;
    if (child == 0) {
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(99);
        // _exit skips the exit handlers and buffered output inherited from the parent. Only the
        // low 8 bits of the result arrive, so 256 reads as 0; 97 to 99 are also this function's
        // own failure codes.
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 97;
    return WEXITSTATUS(status);
}

std::vector<int> AccessModesOf(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::vector<int> modes;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The link's target is compared as text, so path must be absolute and free of symbolic
        // links.
        if (fs::read_symlink(entry.path(), error) != path)
            continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        while (info >> key) {
            if (key == "flags:") {
                std::string octal;
                info >> octal;
                // The flags are octal: 0100002 masked with O_ACCMODE gives 2, O_RDWR.
                modes.push_back(std::stoi(octal, nullptr, 8) & O_ACCMODE);
            }
        }
    }
    return modes;
}

bool MakeSocket(const std::filesystem::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // Closing the descriptor leaves the socket's entry at path, so a second bind there fails.
    close(fd);
    return bound;
}
