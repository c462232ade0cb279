#include "platform/linux/process/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

void openClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            continue;
        // open returns the lowest free number, which is this one: the lower ones are open.
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != fd)
            std::_Exit(1);  // no /dev/null: nowhere safe to say so
    }
}
