#pragma once

// Reading a file whole within a size limit, and replacing a file so that it is never torn.

#include <cstddef>
#include <string>
#include <string_view>

struct FileContents {
    enum class Status { Read, Missing, Failed };
    Status status = Status::Missing;
    std::string bytes;  // at most limit + 1 bytes, so a caller can tell the file is too large
    std::string error;  // why, when Failed
};

// Anything but a regular file (a folder, a FIFO, a device) fails at once, without blocking.
FileContents readWholeFile(const std::string& path, std::size_t limit);

// Replaces the file at `path` (absolute) with `bytes` so that it holds the old bytes or the new
// ones whatever happens meanwhile, a crash or a power cut included: a temporary file in the same
// folder is written, flushed to disk and renamed over it, then the folder is flushed. Missing
// folders are created with mode 0700 and a new file gets mode 0600, whatever the umask; a
// replaced file keeps its owner, group and mode. What is made in another user's folder (root
// saving into a user's home) gets that folder's owner and group; a link or another's folder put in
// place of a new folder while it is made fails the save. A symbolic link is saved through:
// its target is replaced, or made when it is missing and its folder exists, and the link stays.
// Temporary files that earlier saves killed part way through left behind are removed first. Returns
// an empty string on success, else why it failed; a failed call leaves no temporary file behind.
std::string replaceFileAtomically(const std::string& path, std::string_view bytes);
