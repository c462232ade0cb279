#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

std::string temporaryFile(const char* role) {
    std::string pattern =
        std::filesystem::temp_directory_path() / (std::string("glowmites-") + role + "-XXXXXX");
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    close(fd);
    return pattern;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void redirect(const std::string& path, int fd) {
    const int file = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (file < 0 || dup2(file, fd) < 0)
        _exit(127);
    close(file);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Environment& environment,
                           int inheritedFd)
    : outputFile_(temporaryFile("stdout")), errorFile_(temporaryFile("stderr")) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        for (const auto& [name, value] : environment) {
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        redirect(outputFile_, 1);
        redirect(errorFile_, 2);
        if (inheritedFd >= 0)
            fcntl(inheritedFd, F_SETFD, 0);
        execvp(args[0], args.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitForExit(std::chrono::seconds(5));
    }
    std::filesystem::remove(outputFile_);
    std::filesystem::remove(errorFile_);
}

bool ChildProcess::running() {
    return !waitForExit(std::chrono::milliseconds(0));
}

void ChildProcess::signal(int signalNumber) {
    if (running())
        kill(pid_, signalNumber);
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int status = 0;
        rusage usage = {};
        if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            peakResidentKiB_ = usage.ru_maxrss;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

long ChildProcess::residentKiB() const {
    if (status_)
        return 0;
    // The second field of statm is the resident size in pages.
    std::ifstream statm("/proc/" + std::to_string(pid_) + "/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::string ChildProcess::output() const {
    return readFile(outputFile_);
}

std::string ChildProcess::errorOutput() const {
    return readFile(errorFile_);
}

int runCommand(const std::vector<std::string>& argv, const ChildProcess::Environment& environment) {
    ChildProcess child(argv, environment);
    const auto status = child.waitForExit(std::chrono::seconds(10));
    if (!status)
        throw std::runtime_error(argv[0] + " did not finish");
    return *status;
}
