#include "platform/linux/idle/child_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

ChildProgram::~ChildProgram() {
    if (endsWithUs_)
        end();
    // A killed child still being torn down is left to whoever adopts it.
    if (pidFd_ >= 0)
        close(pidFd_);
}

bool ChildProgram::start(const char* path, const std::vector<std::string>& argv,
                         bool withWaylandDisplay, const std::string& extraVariable, int inherited) {
    // One at a time: a child still going after end() holds its place until it is collected.
    if (running())
        return !asked_;
    // Both lists are made here: the child of a process with threads (GLib's) does only what is
    // safe before exec.
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    std::vector<char*> environment;
    const std::string_view replaced =
        std::string_view(extraVariable).substr(0, extraVariable.find('=') + 1);
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry = *variable;
        if ((withWaylandDisplay || !entry.starts_with("WAYLAND_DISPLAY=")) &&
            (replaced.empty() || !entry.starts_with(replaced)))
            environment.push_back(*variable);
    }
    if (!extraVariable.empty())
        environment.push_back(const_cast<char*>(extraVariable.c_str()));
    environment.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "glowmites: cannot start %s: %s\n", what_.c_str(),
                     std::strerror(errno));
        return false;
    }
    if (pid == 0) {
        if (endsWithUs_) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(0);
        }
        if (inherited >= 0)
            fcntl(inherited, F_SETFD, 0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(path, arguments.data(), environment.data());
        _exit(127);
    }
    pid_ = pid;
    asked_ = false;
    // Through syscall(): Debian 12's glibc declares pidfd_open without C linkage for C++.
    pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidFd_ < 0) {
        // Without a descriptor to wait on, the idle mode could not tell when the child ends.
        std::fprintf(stderr, "glowmites: cannot watch %s: %s\n", what_.c_str(),
                     std::strerror(errno));
        asked_ = true;
        kill(pid_, SIGKILL);
        collect(waitedStatus());
        return false;
    }
    return true;
}

void ChildProgram::collect(int status) {
    if (pidFd_ >= 0)
        close(pidFd_);
    pidFd_ = -1;
    pid_ = -1;
    // The signals end() sends are no news; any other ending of a child asked to go is neither.
    if (asked_)
        return;
    if (WIFSIGNALED(status))
        std::fprintf(stderr, "glowmites: %s ended on signal %d (%s)\n", what_.c_str(),
                     WTERMSIG(status), strsignal(WTERMSIG(status)));
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "glowmites: %s ended with status %d\n", what_.c_str(),
                     WEXITSTATUS(status));
}

void ChildProgram::reap() {
    int status = 0;
    if (running() && waitpid(pid_, &status, WNOHANG) == pid_)
        collect(status);
}

// How long a child asked to go has before it is killed: the saver ends within 0.4 s of SIGTERM
// even when its display server does not answer, and a loaded machine may take some more.
constexpr int endWaitMs = 800;
// How long a killed child's teardown is waited for here. It runs none of its own code after
// SIGKILL, and its window has gone with its connection, but on a loaded machine the kernel can
// take a second to finish its threads; the poll loop collects it once it has.
constexpr int killWaitMs = 100;

int ChildProgram::waitedStatus() const {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

bool ChildProgram::endsWithin(int milliseconds) {
    pollfd ended = {pidFd_, POLLIN, 0};
    if (poll(&ended, 1, milliseconds) <= 0)
        return false;
    collect(waitedStatus());
    return true;
}

void ChildProgram::end() {
    if (!running())
        return;
    if (!asked_) {
        asked_ = true;
        kill(pid_, SIGTERM);
        if (endsWithin(endWaitMs))
            return;
        kill(pid_, SIGKILL);
    }
    endsWithin(killWaitMs);
}
