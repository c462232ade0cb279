/*
 * Starts a program by fork and execvp, with its output going to files and its input coming from a
 * pipe, and lets a test poll it until it ends. The constructor opens the files and the pipe before
 * it forks. Afterwards waitForExit alone collects the exit status, and running, signal and the
 * destructor go through it, so that a pid is not signalled once it has been collected. Output is
 * read from the files afresh on each request, so waitForLine can poll while the program still
 * writes.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/eventually.h"

namespace {

// A file for the program's output `kind` ("out" or "err"), open for writing: `label`.`kind` in
// `folder` when a folder is given, otherwise a new temporary file.
int createOutputFile(const std::string& folder, const std::string& label, const char* kind,
                     std::string& path) {
    if (folder.empty()) {
        // mkostemp replaces the six X in place, so `path` holds the real name afterwards. A
        // failure here or in open below comes back as -1, which the constructor checks.
        path =
            std::filesystem::temp_directory_path() / (std::string("glowmites-") + kind + "-XXXXXX");
        return mkostemp(path.data(), O_CLOEXEC);
    }
    path = folder + "/" + label + "." + kind;
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Environment& environment,
                           const ChildProcessOptions& options)
    : label_(options.label.empty() ? std::filesystem::path(argv.at(0)).filename().string()
                                   : options.label),
      ownProcessGroup_(options.ownProcessGroup),
      windowsLineEnds_(options.windowsLineEnds),
      keepOutput_(!options.outputFolder.empty()) {
    int out = createOutputFile(options.outputFolder, label_, "out", outputFile_);
    int err = createOutputFile(options.outputFolder, label_, "err", errorFile_);
    int input[2];
    if (out < 0 || err < 0 || pipe2(input, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create the output files of " + label_);
    if (options.readersGone) {
        for (int* fd : {&out, &err}) {
            int ends[2];
            if (pipe2(ends, O_CLOEXEC) != 0)
                throw std::runtime_error("cannot create the output pipes of " + label_);
            // With the reading end closed before the fork, nobody can ever read the pipe, and a
            // write to it raises SIGPIPE or fails with EPIPE. The files already created stay
            // behind, empty.
            close(ends[0]);
            close(*fd);
            *fd = ends[1];
        }
    }
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // execvp finds the end of the arguments by this null pointer. The others point into `argv`,
    // which outlives the call.
    args.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // The kernel kills the child when its parent dies, even if no destructor runs. The setting
        // survives the exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (ownProcessGroup_)
            setpgid(0, 0);
        for (const auto& [name, value] : environment) {
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        // The copies dup2 makes do not inherit close-on-exec, so these three stay open in the
        // program while the originals close.
        dup2(input[0], STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (options.inheritedFd >= 0)
            fcntl(options.inheritedFd, F_SETFD, 0);
        execvp(args[0], args.data());
        // Reached only when execvp failed. Stderr is the error file by now, so the reason shows up
        // in errorOutput(). _exit skips the exit handlers and buffers copied from the test
        // process.
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    // Set on both sides of the fork: whichever process runs first, the group exists before the
    // parent can signal it.
    if (ownProcessGroup_)
        setpgid(pid_, pid_);
    close(input[0]);
    close(out);
    close(err);
    inputFd_ = input[1];
}

ChildProcess::~ChildProcess() {
    if (running()) {
        // A negative pid addresses the whole process group. The wait afterwards collects the
        // program, so that no zombie is left.
        kill(ownProcessGroup_ ? -pid_ : pid_, SIGKILL);
        waitForExit(std::chrono::seconds(10));
    }
    close(inputFd_);
    if (!keepOutput_) {
        std::filesystem::remove(outputFile_);
        std::filesystem::remove(errorFile_);
    }
}

bool ChildProcess::running() {
    return !waitForExit(std::chrono::milliseconds(0));
}

void ChildProcess::signal(int signalNumber) {
    if (running())
        kill(pid_, signalNumber);
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    eventually(
        [&] {
            int status = 0;
            rusage usage = {};
            // Once collected, the pid may be given to another process, so a known status is never
            // asked for again. An exit with 3 is stored as 3, a death by SIGKILL as -9.
            if (!status_ && wait4(pid_, &status, WNOHANG, &usage) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
                peakResidentKiB_ = usage.ru_maxrss;
            }
            return status_.has_value();
        },
        timeout, std::chrono::milliseconds(5));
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
    // With pages of 4096 bytes, 1000 resident pages give 1000 * 4 = 4000 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void ChildProcess::writeLine(const std::string& line) {
    const std::string text = line + "\n";
    if (write(inputFd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot write to " + label_);
}

std::string ChildProcess::read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    if (windowsLineEnds_)
        std::erase(text, '\r');
    return text;
}

std::string ChildProcess::output() const {
    return read(outputFile_);
}

std::string ChildProcess::errorOutput() const {
    return read(errorFile_);
}

std::optional<std::string> ChildProcess::waitForLine(const std::string& prefix,
                                                     std::chrono::milliseconds timeout) {
    std::optional<std::string> found;
    eventually(
        [&] {
            // The search starts at the top each time, so a line written before the call counts
            // too.
            std::istringstream lines(output());
            for (std::string line; !found && std::getline(lines, line);) {
                if (line.starts_with(prefix))
                    found = line;
            }
            return found.has_value();
        },
        timeout, std::chrono::milliseconds(50));
    return found;
}

int runCommand(const std::vector<std::string>& argv, const ChildProcess::Environment& environment) {
    ChildProcess child(argv, environment);
    const auto status = child.waitForExit(std::chrono::seconds(30));
    // The throw destroys `child`, which kills the command.
    if (!status)
        throw std::runtime_error(argv[0] + " did not finish");
    return *status;
}

pid_t ChildProcess::firstChild() const {
    const std::string id = std::to_string(pid_);
    std::ifstream children("/proc/" + id + "/task/" + id + "/children");
    pid_t child = 0;
    // An empty or absent list leaves 0.
    children >> child;
    return child;
}

bool processEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    // The state follows the name in parentheses, which may itself hold any character.
    const std::size_t nameEnd = line.rfind(')');
    // For "12 (a) b) Z 1" the last parenthesis is the one after b, and " Z " follows it.
    return nameEnd == std::string::npos || line.compare(nameEnd + 1, 3, " Z ") == 0;
}
