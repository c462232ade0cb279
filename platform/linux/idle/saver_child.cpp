#include "platform/linux/idle/saver_child.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

bool SaverChild::start(const std::vector<std::string>& arguments, bool onWayland) {
    if (running())
        return true;
    std::vector<char*> argv;
    static char programName[] = "glowmites";
    argv.push_back(programName);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The X saver must not take a Wayland session for its host, nor the other way round. The
    // environment is made here: the child of a process with threads (GLib's) does only what
    // is safe before exec.
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable)
        if (onWayland || !std::string_view(*variable).starts_with("WAYLAND_DISPLAY="))
            environment.push_back(*variable);
    environment.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "glowmites: cannot start the saver: %s\n", std::strerror(errno));
        return false;
    }
    if (pid == 0) {
        // The saver goes with the idle mode, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve("/proc/self/exe", argv.data(), environment.data());
        static const char failed[] = "glowmites: cannot start the saver\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, failed, sizeof failed - 1);
        _exit(127);
    }
    pid_ = pid;
    asked_ = false;
    // Through syscall(): Debian 12's glibc declares pidfd_open without C linkage for C++.
    pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidFd_ < 0) {
        // Without a descriptor to wait on the idle mode could not tell when the saver ends.
        std::fprintf(stderr, "glowmites: cannot watch the saver: %s\n", std::strerror(errno));
        end();
        return false;
    }
    return true;
}

void SaverChild::collect(int status) {
    if (pidFd_ >= 0)
        close(pidFd_);
    pidFd_ = -1;
    pid_ = -1;
    if (WIFSIGNALED(status) && !(asked_ && WTERMSIG(status) == SIGTERM))
        std::fprintf(stderr,
                     "glowmites: the saver ended on signal %d (%s); watching for idleness\n",
                     WTERMSIG(status), strsignal(WTERMSIG(status)));
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && !asked_)
        std::fprintf(stderr, "glowmites: the saver ended with status %d; watching for idleness\n",
                     WEXITSTATUS(status));
}

void SaverChild::reap() {
    if (!running())
        return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_)
        collect(status);
}

void SaverChild::end() {
    if (!running())
        return;
    asked_ = true;
    kill(pid_, SIGTERM);
    pollfd ended = {pidFd_, POLLIN, 0};
    if (pidFd_ < 0 || poll(&ended, 1, 500) <= 0)
        kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    collect(status);
}
