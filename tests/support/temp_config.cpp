/*
 * Makes two temporary folders, points XDG_CONFIG_HOME and HOME at them, and undoes both at the
 * end. The environment belongs to the whole process, so objects of this kind must end in the
 * reverse order of their making. The other methods read and write only below the configuration
 * folder.
 */
#include "support/temp_config.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string makeTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "glowmites-test-XXXXXX");
    // mkdtemp replaces the six X characters in the string itself, so pattern then holds the real
    // path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Points `name` at `value`, keeping what it held in `previous`.
void replaceVariable(const char* name, const std::string& value, std::string& previous,
                     bool& hadPrevious) {
    const char* old = std::getenv(name);
    hadPrevious = old != nullptr;
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    if (old)
        previous = old;
    setenv(name, value.c_str(), 1);
}

void restoreVariable(const char* name, const std::string& previous, bool hadPrevious) {
    // A variable that was not set is removed again, as an empty one is not the same to programs
    // that read it.
    if (hadPrevious) {
        setenv(name, previous.c_str(), 1);
    } else {
        unsetenv(name);
    }
}

void removeFolder(const std::string& path) {
    std::error_code ignored;
    // A test may have taken rights away from the folder, and without them its entries could not be
    // removed. Errors are ignored because this runs in a destructor.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

}  // namespace

TempConfigHome::TempConfigHome() : path_(makeTemporaryFolder()), home_(makeTemporaryFolder()) {
    replaceVariable("XDG_CONFIG_HOME", path_, previous_, hadPrevious_);
    replaceVariable("HOME", home_, previousHome_, hadPreviousHome_);
}

TempConfigHome::~TempConfigHome() {
    restoreVariable("XDG_CONFIG_HOME", previous_, hadPrevious_);
    restoreVariable("HOME", previousHome_, hadPreviousHome_);
    removeFolder(path_);
    removeFolder(home_);
}

void TempConfigHome::writeRegistry(const std::string& bytes) const {
    std::filesystem::create_directories(path_ + "/glowmites");
    std::ofstream out(registryFile(), std::ios::binary);
    out << bytes;
}

std::string TempConfigHome::readRegistry() const {
    std::ifstream in(registryFile(), std::ios::binary);
    std::ostringstream s;
    // A missing file gives an empty string, the same as an empty file.
    s << in.rdbuf();
    return s.str();
}

std::map<std::string, std::string> TempConfigHome::contents() const {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
        // The entry is made before the type is checked, so folders are listed too, with no bytes.
        std::string& bytes = entries[entry.path()];
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    return entries;
}
