/*
 * Runs a program for the tests with its standard input on a pipe and its output and errors in two
 * files, which can be read while it runs and after it ends. The constructor starts it; the waiting
 * methods poll with a deadline. Once the exit has been collected, status_ holds the result, and
 * the other methods consult it before touching the process again. Destruction kills a program that
 * is still running.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// The file's text with Windows line ends made plain.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string result = text.str();
    // Every carriage return is dropped, not just those before a newline. A file that cannot be
    // opened yields empty text.
    std::erase(result, '\r');
    return result;
}

// Death by a signal becomes -1, which no normal exit code from 0 to 255 can equal.
int exitStatus(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment,
                           const std::string& outputFolder, const std::string& label)
    : label_(label),
      outputPath_(outputFolder + "/" + label + ".out"),
      errorPath_(outputFolder + "/" + label + ".err") {
    int inputPipe[2];
    // Close-on-exec keeps the spare descriptors out of the started program. If it inherited the
    // write end of its own input pipe, it would not see end of file when this side closes.
    if (pipe2(inputPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const int out = open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(errorPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || err < 0)
        throw std::runtime_error("cannot create " + outputPath_);

    // This process's environment, with the given variables added or replaced.
    std::vector<std::string> variables = environment;
    // Variables are matched by the part before '=', so a given "A=1" suppresses an inherited
    // "A=2".
    const auto nameOf = [](const std::string& v) { return v.substr(0, v.find('=')); };
    for (char** v = environ; *v; ++v) {
        const std::string variable = *v;
        bool replaced = false;
        for (const auto& given : environment)
            replaced |= nameOf(given) == nameOf(variable);
        if (!replaced)
            variables.push_back(variable);
    }
    // The pointers refer into the strings of variables, which must not change from here until the
    // exec. The exec call requires the closing null pointer.
    std::vector<char*> envp;
    for (auto& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = argv;
    std::vector<char*> args;
    for (auto& a : arguments)
        args.push_back(a.data());
    args.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // A process group of its own, so that whatever the program starts is stopped with it.
        setpgid(0, 0);
        // Copies made by dup2 do not carry the close-on-exec flag, so these three survive the exec
        // while the originals close.
        dup2(inputPipe[0], STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // This returns only on failure. The message then goes to the error file, and _exit ends
        // the copy without running this process's exit handlers or flushing its buffers a second
        // time.
        execvpe(args[0], args.data(), envp.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    // Parent and child both set the group, so it exists whichever runs first and kill() can rely
    // on it.
    setpgid(pid_, pid_);
    // Only the write end of the input pipe stays open here.
    close(inputPipe[0]);
    close(out);
    close(err);
    stdinFd_ = inputPipe[1];
}

ChildProcess::~ChildProcess() {
    kill();
    if (stdinFd_ >= 0)
        close(stdinFd_);
}

// Looks at least once, even with a zero timeout, then every 20 ms. An empty result means the exit
// was not seen in time. A process can be collected only once, so later calls return the stored
// status.
std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int waitStatus = 0;
        const pid_t done = waitpid(pid_, &waitStatus, WNOHANG);
        if (done == pid_) {
            status_ = exitStatus(waitStatus);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

bool ChildProcess::isRunning() {
    // The single look may also collect the exit and store its status.
    return !waitForExit(std::chrono::milliseconds(0));
}

void ChildProcess::kill() {
    // Once collected, the process number may belong to another process, so nothing is sent. A pid_
    // of 0 would address the caller's own group.
    if (status_ || pid_ <= 0)
        return;
    ::kill(-pid_, SIGKILL);
    waitForExit(std::chrono::seconds(10));
}

// Signals the one process and leaves whatever it started running, unlike kill(), whose negative
// number addresses the whole group.
void ChildProcess::killProgramOnly() {
    if (status_ || pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    waitForExit(std::chrono::seconds(10));
}

void ChildProcess::writeLine(const std::string& line) {
    const std::string text = line + "\n";
    // A partial write counts as a failure too.
    if (write(stdinFd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot write to " + label_);
}

std::string ChildProcess::output() const {
    return readText(outputPath_);
}
std::string ChildProcess::errors() const {
    return readText(errorPath_);
}

// Each pass reads the file again from the start, so a line printed before the call is found, and
// repeated calls with one prefix return the same first match.
std::optional<std::string> ChildProcess::waitForLine(const std::string& prefix,
                                                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::istringstream lines(output());
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(prefix, 0) == 0)
                return line;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::optional<int> runToEnd(const std::vector<std::string>& argv,
                            const std::vector<std::string>& environment,
                            const std::string& outputFolder, const std::string& label,
                            std::chrono::milliseconds timeout) {
    ChildProcess process(argv, environment, outputFolder, label);
    // On a timeout the result is empty, and the destructor then kills the program's group. The
    // output files remain in the folder under the label.
    return process.waitForExit(timeout);
}
