/*
 * Reads a process's CPU time and memory use from Linux's /proc, summing the former over its
 * threads, and restarts its memory peak.
 */
#include "ProcessProbe.h"

#include <dirent.h>
#include <fstream>
#include <string>

namespace {

std::string ProcPath(pid_t pid, const char* file) {
    return "/proc/" + std::to_string(pid) + "/" + file;
}

long StatusKiB(pid_t pid, const std::string& field) {
    std::ifstream status(ProcPath(pid, "status"));
    std::string line;
    while (std::getline(status, line)) {
        // The colon must follow at once, so a longer field name cannot match.
        if (line.compare(0, field.size(), field) == 0 && line.size() > field.size() &&
            line[field.size()] == ':')
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

} // namespace

long long ProcessCpuNanoseconds(pid_t pid) {
    DIR* tasks = opendir(ProcPath(pid, "task").c_str());
    if (!tasks)
        return -1;
    long long total = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(ProcPath(pid, "task/") + entry->d_name + "/schedstat");
        // A thread that ends before its file is read adds nothing.
        long long onCpu = 0;
        if (schedstat >> onCpu)
            total += onCpu;
    }
    closedir(tasks);
    return total;
}

long ResidentKiB(pid_t pid) {
    return StatusKiB(pid, "VmRSS");
}

long PeakResidentKiB(pid_t pid) {
    return StatusKiB(pid, "VmHWM");
}

bool ResetPeakResident(pid_t pid) {
    std::ofstream clear(ProcPath(pid, "clear_refs"));
    clear << "5\n";
    // Flushing makes the kernel's refusal show in the stream's state before it is returned.
    clear.flush();
    return static_cast<bool>(clear);
}
