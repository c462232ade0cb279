/*
 * Drives Windows-style registry calls against a REGEDIT4 text file in the user's config folder. A
 * typical test makes a TempConfigHome, puts text, links or folders in place, opens the key through
 * openForReading or openForWriting, and compares result codes, the file's bytes and the folder
 * around it. Changed values reach the file at RegCloseKey, so saved text is looked for after the
 * close. The file's place follows from environment variables, which the whole process shares, so a
 * test that changes them does it through scoped objects.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/registry.h"
#include "support/temp_config.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Has to name the same key as the bracketed line in header: tests write a file that starts with
// header and then open this key, and a mismatch would make those opens report
// ERROR_FILE_NOT_FOUND.
constexpr const char* settingsKey = "Software\\Glowmites\\2.0";
// Ends right after the key line, so tests append value lines directly, each with its own CRLF. It
// is also the exact start expected of a file that a save makes from nothing.
const std::string header = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Glowmites\\2.0]\r\n";

// Sets or unsets an environment variable for one scope.
class ScopedVariable {
  public:
    // A null value unsets the variable, which is a different case from setting it to an empty
    // string. The old value is copied before anything changes, because setenv and unsetenv may
    // invalidate the pointer that getenv returned.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            previous_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // A variable that was unset before is unset again, not left empty. Several objects in one
    // scope are undone in reverse order.
    ~ScopedVariable() {
        if (previous_) {
            setenv(name_, previous_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // Not copied, so the name has to outlive the object; the tests pass string literals.
    const char* name_;
    std::optional<std::string> previous_;
};

// Asks for the right to query and nothing else. The key starts as null, so an open that fails
// without touching it gives the caller null along with the code in result.
HKEY openForReading(LONG& result) {
    HKEY key = nullptr;
    result = RegOpenKeyExA(HKEY_CURRENT_USER, settingsKey, 0, KEY_QUERY_VALUE, &key);
    return key;
}

// Opens the key, or creates it when it is missing; disposition tells which of the two happened and
// may be left out. KEY_WRITE does not include the right to query values, which
// AKeyDoesOnlyWhatItWasOpenedFor relies on.
HKEY openForWriting(LONG& result, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    result = RegCreateKeyExA(HKEY_CURRENT_USER, settingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_WRITE, nullptr, &key, disposition);
    return key;
}

// A null configHome or home means the variable is unset. An empty path means that no place for the
// file could be found.
struct PathCase {
    const char* configHome;
    const char* home;
    const char* path;
};

// An absolute XDG_CONFIG_HOME wins. When it is unset, empty or relative, the path falls back to
// .config below HOME, so "relative/cfg" with "/home/u" gives
// /home/u/.config/glowmites/registry.reg. HOME has to be absolute as well, otherwise the path is
// empty.
TEST(RegistryFile, LivesInTheUsersConfigFolder) {
    const PathCase cases[] = {
        {"/cfg", "/home/u", "/cfg/glowmites/registry.reg"},
        {nullptr, "/home/u", "/home/u/.config/glowmites/registry.reg"},
        {"", "/home/u", "/home/u/.config/glowmites/registry.reg"},
        {"relative/cfg", "/home/u", "/home/u/.config/glowmites/registry.reg"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const PathCase& c : cases) {
        const ScopedVariable config("XDG_CONFIG_HOME", c.configHome);
        const ScopedVariable home("HOME", c.home);
        EXPECT_EQ(registryFilePath(), c.path) << (c.configHome ? c.configHome : "(unset)");
    }
}

// Without a path, reading looks the same as a missing file, while creating the key is refused at
// the open already. The caller thus learns that nothing can be saved before it sets any value, and
// the message names the variable to fix.
TEST(RegistryFile, NoHomeMeansNoKeyAndARefusedSave) {
    const ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    const ScopedVariable home("HOME", nullptr);
    LONG result;
    EXPECT_EQ(openForReading(result), nullptr);
    EXPECT_EQ(result, ERROR_FILE_NOT_FOUND);
    testing::internal::CaptureStderr();
    EXPECT_EQ(openForWriting(result), nullptr);
    EXPECT_EQ(result, ERROR_CANTWRITE);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("HOME"), std::string::npos);
}

// bufferSize is what the caller passes in, and size is what the call leaves in the same variable.
// A type of 99 means the call must not touch the caller's type.
struct QueryCase {
    const char* line;  // the value "v"
    DWORD bufferSize;
    LONG result;
    DWORD type;
    DWORD size;  // reported back
};

// A buffer that is too small still gets the type and the full size: five binary bytes into four
// report ERROR_MORE_DATA and 5. A string counts its terminating null, so "abc" takes 4 bytes.
// Names match without regard to case, as "V" shows, and a later "v"=- line deletes the value set
// above it.
TEST(RegistryFile, QueriesReportSizeAndTypeLikeWindows) {
    const QueryCase cases[] = {
        {"\"v\"=dword:0000001e", 4, ERROR_SUCCESS, REG_DWORD, 4},
        {"\"v\"=dword:0000001e", 8, ERROR_SUCCESS, REG_DWORD, 4},
        {"\"v\"=dword:0000001e", 3, ERROR_MORE_DATA, REG_DWORD, 4},
        {"\"v\"=hex(b):01,00,00,00,00,00,00,00", 4, ERROR_MORE_DATA, REG_QWORD, 8},
        {"\"v\"=hex:01,02,03,04,05", 4, ERROR_MORE_DATA, REG_BINARY, 5},
        {"\"v\"=hex:01,02", 4, ERROR_SUCCESS, REG_BINARY, 2},
        {"\"v\"=\"abc\"", 4, ERROR_SUCCESS, REG_SZ, 4},
        {"\"V\"=hex:01,02,03,04", 4, ERROR_SUCCESS, REG_BINARY, 4},
        // Values without data, as the registry editor writes them.
        {"\"v\"=hex:", 4, ERROR_SUCCESS, REG_BINARY, 0},
        {"\"v\"=hex(4):", 4, ERROR_SUCCESS, REG_DWORD, 0},
        {"\"v\"=hex(0):", 0, ERROR_SUCCESS, REG_NONE, 0},
        {"\"other\"=dword:1", 4, ERROR_FILE_NOT_FOUND, 99, 4},
        {"\"v\"=dword:1\r\n\"v\"=-", 4, ERROR_FILE_NOT_FOUND, 99, 4},
    };
    const TempConfigHome home;
    for (const QueryCase& c : cases) {
        // One home serves all the cases, so the file is replaced on each round and the open that
        // follows has to see the new text.
        home.writeRegistry(header + c.line + "\r\n");
        LONG result;
        HKEY key = openForReading(result);
        ASSERT_EQ(result, ERROR_SUCCESS) << c.line;
        BYTE data[8] = {};
        // A marker that differs from the type of every value found in the table. When the value is
        // missing it must still be there afterwards, and size must still hold the 4 that went in.
        DWORD type = 99;
        DWORD size = c.bufferSize;
        EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &type, data, &size), c.result) << c.line;
        EXPECT_EQ(type, c.type) << c.line;
        EXPECT_EQ(size, c.size) << c.line;
        // Without a buffer, a query only reports the size.
        DWORD sizeOnly = 0;
        // With no buffer there is nothing to overflow, so the cases that gave ERROR_MORE_DATA
        // succeed here and report the size needed, 8 for the hex(b) value. A missing value stays
        // missing.
        const LONG sizeResult = RegQueryValueExA(key, "v", nullptr, nullptr, nullptr, &sizeOnly);
        EXPECT_EQ(sizeResult, c.result == ERROR_MORE_DATA ? ERROR_SUCCESS : c.result) << c.line;
        if (sizeResult == ERROR_SUCCESS) {
            EXPECT_EQ(sizeOnly, c.size) << c.line;
        }
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
}

// A value set without data (a null pointer and no bytes) is stored and read back empty.
TEST(RegistryFile, AValueWithoutDataIsStoredEmpty) {
    // The type has to survive although there are no bytes to carry it. An empty REG_DWORD cannot
    // be written as dword: with digits, so it becomes hex(4):, an empty string becomes hex(1):,
    // and binary keeps the plain hex: form.
    const struct {
        DWORD type;
        const char* line;
    } cases[] = {
        {REG_BINARY, "\"v\"=hex:"}, {REG_DWORD, "\"v\"=hex(4):"}, {REG_SZ, "\"v\"=hex(1):"}};
    const TempConfigHome home;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LONG result;
        HKEY key = openForWriting(result);
        ASSERT_EQ(result, ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key, "v", 0, c.type, nullptr, 0), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        // The CRLF is part of the search, so a line with bytes after the colon would not match.
        EXPECT_NE(home.readRegistry().find(std::string(c.line) + "\r\n"), std::string::npos)
            << home.readRegistry();
        key = openForReading(result);
        BYTE data[4] = {};
        DWORD type = 99;
        // Goes in as 4 and has to come back as 0, which shows that the call wrote the size and did
        // not leave the caller's number standing.
        DWORD size = sizeof data;
        EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &type, data, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, 0u);
        RegCloseKey(key);
    }
}

// Covers both ways to miss: no file at all, and a well-formed file that holds a different key.
// Neither is treated as a damaged file, which would give ERROR_BADDB.
TEST(RegistryFile, AMissingFileOrKeyIsNotFound) {
    const TempConfigHome home;
    LONG result;
    EXPECT_EQ(openForReading(result), nullptr);
    EXPECT_EQ(result, ERROR_FILE_NOT_FOUND);
    home.writeRegistry("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n\"v\"=dword:1\r\n");
    EXPECT_EQ(openForReading(result), nullptr);
    EXPECT_EQ(result, ERROR_FILE_NOT_FOUND);
}

// Rights belong to the open key and are checked on each call, so a key opened for writing cannot
// even read the value it may replace. A name with a line break is refused when it is set, before
// it could reach a format that is made of lines.
TEST(RegistryFile, AKeyDoesOnlyWhatItWasOpenedFor) {
    const TempConfigHome home;
    home.writeRegistry(header + "\"v\"=dword:1\r\n");
    const BYTE data[4] = {2, 0, 0, 0};
    DWORD size = 4;
    BYTE buffer[4];
    LONG result;

    HKEY reading = openForReading(result);
    EXPECT_EQ(RegSetValueExA(reading, "v", 0, REG_DWORD, data, 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(reading), ERROR_SUCCESS);

    HKEY writing = openForWriting(result);
    EXPECT_EQ(RegQueryValueExA(writing, "v", nullptr, nullptr, buffer, &size), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetValueExA(writing, "bad\nname", 0, REG_DWORD, data, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(writing), ERROR_SUCCESS);
    // No change was accepted, so the close leaves the text byte for byte as it was, down to the
    // short dword:1, where a newly set value gets eight digits.
    EXPECT_EQ(home.readRegistry(), header + "\"v\"=dword:1\r\n");
}

// Follows a first save from an empty config home. The key counts as newly created while nothing is
// on disk, and a second open after the close finds it as an existing one.
TEST(RegistryFile, CreatingTheKeyMakesAPrivateFolderAndAnImportableFile) {
    const TempConfigHome home;
    LONG result;
    DWORD disposition = 0;
    HKEY key = openForWriting(result, &disposition);
    ASSERT_EQ(result, ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // The bytes are little-endian, so 1e 00 00 00 is 30 and is written as dword:0000001e.
    const BYTE data[4] = {0x1e, 0, 0, 0};
    EXPECT_EQ(RegSetValueExA(key, "fps", 0, REG_DWORD, data, 4), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(home.registryFile()));  // nothing is written before the close
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // A key section added by a save ends with a blank line, hence the second CRLF. Changing a
    // value in a section that is already there adds none, as the test with the linked file shows.
    EXPECT_EQ(home.readRegistry(), header + "\"fps\"=dword:0000001e\r\n\r\n");
    struct stat folder;
    ASSERT_EQ(stat((home.path() + "/glowmites").c_str(), &folder), 0);
    // The mask drops the file type bits that st_mode also holds. What remains gives access to the
    // owner alone.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    key = openForWriting(result, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// A save that put its new file at the link's own path would turn the link into a plain file and
// leave the target with the old value. The save has to act on the target and carry its mode over.
TEST(RegistryFile, ASaveKeepsALinkToTheFileAndTheFilesMode) {
    // A settings file kept elsewhere (a dotfiles checkout) and linked into place, readable by all.
    const TempConfigHome home;
    const std::string target = home.path() + "/dotfiles/glowmites.reg";
    fs::create_directories(home.path() + "/dotfiles");
    fs::create_directories(home.path() + "/glowmites");
    { std::ofstream(target, std::ios::binary) << header << "\"v\"=dword:00000001\r\n"; }
    // Set explicitly, because the mode of a file made by ofstream depends on the umask.
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    fs::create_symlink(target, home.registryFile());

    LONG result;
    HKEY key = openForWriting(result);
    ASSERT_EQ(result, ERROR_SUCCESS);
    const BYTE data[4] = {2, 0, 0, 0};
    EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_DWORD, data, 4), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    EXPECT_TRUE(fs::is_symlink(home.registryFile()));
    EXPECT_EQ(home.readRegistry(), header + "\"v\"=dword:00000002\r\n");
    struct stat saved;
    ASSERT_EQ(stat(target.c_str(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 0777, 0644u);
    // No temporary file is left in either folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path() + "/dotfiles"), {}), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path() + "/glowmites"), {}), 1);
}

// Saves one value through a key opened for writing; the close's result, and stderr.
std::pair<LONG, std::string> saveOneValue() {
    LONG result;
    HKEY key = openForWriting(result);
    // A failed open returns before the capture starts, so its message is not part of the pair.
    if (result != ERROR_SUCCESS)
        return {result, ""};
    const BYTE data[4] = {2, 0, 0, 0};
    RegSetValueExA(key, "v", 0, REG_DWORD, data, 4);
    // The capture surrounds the close because that is where the file is written and where a failed
    // save is reported.
    testing::internal::CaptureStderr();
    result = RegCloseKey(key);
    return {result, testing::internal::GetCapturedStderr()};
}

// A link whose target does not exist yet is followed to its end and the file is made there. For
// "link to a link", registry.reg leads to dots/y.reg and that to x.reg, so dots/x.reg is created.
// A missing folder on the way is not created; the save fails.
TEST(RegistryFile, ALinkToAMissingFileGetsItsFileMadeAndStays) {
    struct Case {
        const char* name;
        const char* link;      // where registry.reg points, from its folder
        const char* folder;    // made beforehand, below the config home; null for none
        const char* madeFile;  // below the config home, when the save works
    };
    const Case cases[] = {
        {"relative link", "../dots/x.reg", "dots", "dots/x.reg"},
        {"link to a link", "../dots/y.reg", "dots", "dots/x.reg"},
        {"absolute link", "", "dots", "dots/x.reg"},
        {"folder missing", "../missing/x.reg", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempConfigHome home;
        fs::create_directories(home.path() + "/glowmites");
        if (c.folder)
            fs::create_directories(home.path() + "/" + c.folder);
        // An empty link stands for the absolute path, which depends on the temporary folder and so
        // cannot be written in the table.
        const std::string link = *c.link ? c.link : home.path() + "/dots/x.reg";
        fs::create_symlink(link, home.registryFile());
        if (std::string(c.name) == "link to a link")
            fs::create_symlink("x.reg", home.path() + "/dots/y.reg");

        const auto [result, errors] = saveOneValue();
        EXPECT_TRUE(fs::is_symlink(home.registryFile()));
        // Compares the link's own text, so a link that was replaced by one pointing elsewhere
        // would fail too.
        EXPECT_EQ(fs::read_symlink(home.registryFile()), link);
        if (c.madeFile) {
            EXPECT_EQ(result, ERROR_SUCCESS) << errors;
            EXPECT_EQ(home.readRegistry(), header + "\"v\"=dword:00000002\r\n\r\n");
            struct stat made;
            // lstat does not follow links, so this shows that madeFile is itself the regular file
            // and not one more link. Its mode is 0600 because there was no earlier file whose mode
            // could be kept.
            ASSERT_EQ(lstat((home.path() + "/" + c.madeFile).c_str(), &made), 0);
            EXPECT_TRUE(S_ISREG(made.st_mode));
            EXPECT_EQ(made.st_mode & 0777, 0600u);
        } else {
            // The text in errors comes from the close, so the checks below also show that the open
            // succeeded and the save failed afterwards. The message shows the folder as the link
            // spells it, with the ".." still in it.
            EXPECT_EQ(result, ERROR_CANTWRITE);
            EXPECT_NE(errors.find(home.path() + "/glowmites/../missing"), std::string::npos)
                << errors;
            EXPECT_NE(errors.find("No such file or directory"), std::string::npos) << errors;
            EXPECT_FALSE(fs::exists(home.path() + "/missing"));
        }
    }
}

// A leftover goes when everything fits: a regular file of the user's own, old enough, named
// .registry.reg. plus exactly six letters or digits. So "abc" is too short, "abcdefg" too long,
// and "ab-def" has a character that does not belong.
TEST(RegistryFile, ASaveRemovesOnlyItsOwnStaleTemporaryFiles) {
    struct Entry {
        const char* name;
        enum Kind { File, Link, Folder, OthersFile } kind;
        bool old;
        bool removed;
    };
    const Entry entries[] = {
        {".registry.reg.a1B2c3", Entry::File, true, true},
        {".registry.reg.Zz9Yy8", Entry::File, true, true},
        {".registry.reg.fresh1", Entry::File, false, false},  // a save still running
        {".registry.reg.link01", Entry::Link, true, false},
        {".registry.reg.fold01", Entry::Folder, true, false},
        {".registry.reg.abc", Entry::File, true, false},
        {".registry.reg.abcdefg", Entry::File, true, false},
        {".registry.reg.ab-def", Entry::File, true, false},
        {".other.reg.a1B2c3", Entry::File, true, false},
        {"registry.reg.a1B2c3", Entry::File, true, false},
        {".registry.reg.other1", Entry::OthersFile, true, false},
    };
    const TempConfigHome home;
    const std::string folder = home.path() + "/glowmites";
    fs::create_directories(folder);
    const std::string linkTarget = home.path() + "/kept";
    { std::ofstream(linkTarget) << "kept"; }
    // Two minutes must count as stale and a file written just now must not; the latter may belong
    // to a save that is still running.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    for (const Entry& e : entries) {
        const std::string path = folder + "/" + e.name;
        switch (e.kind) {
            case Entry::Link:
                fs::create_symlink(linkTarget, path);
                break;
            case Entry::Folder:
                fs::create_directory(path);
                break;
            case Entry::File:
            case Entry::OthersFile:
                // The temporary stream closes at the end of this statement, so no late write can
                // reset the time that is set below.
                std::ofstream(path) << "partial";
                break;
        }
        if (e.kind == Entry::OthersFile) {
            if (geteuid() != 0)
                continue;  // only root can give a file away; the others test the rest
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        // last_write_time follows links, so the link is left out here and its target is aged after
        // the loop. Code that judged the link by its target would then see an old plain file and
        // remove the link.
        if (e.old && e.kind != Entry::Link)
            fs::last_write_time(path, old);
    }
    fs::last_write_time(linkTarget, old);

    EXPECT_EQ(saveOneValue().first, ERROR_SUCCESS);
    for (const Entry& e : entries) {
        if (e.kind == Entry::OthersFile && geteuid() != 0)
            continue;
        // symlink_status looks at the entry itself, so the link is counted whether or not its
        // target exists.
        EXPECT_EQ(fs::exists(fs::symlink_status(folder + "/" + e.name)), !e.removed) << e.name;
    }
    EXPECT_TRUE(fs::exists(linkTarget));
    EXPECT_EQ(home.readRegistry(), header + "\"v\"=dword:00000002\r\n\r\n");
}

struct UnusableCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; they reach
    // header because it is at namespace scope.
    void (*make)(const TempConfigHome& home);
    const char* reason;  // a part of the message
};

TEST(RegistryFile, AFileThatCannotBeUsedIsIgnoredAndNeverOverwritten) {
    const UnusableCase cases[] = {
        {"corrupt",
         [](const TempConfigHome& home) { home.writeRegistry(header + "\"v\"=dword:xyz\r\n"); },
         "line 4: dword data"},
        {"too large",
         [](const TempConfigHome& home) { home.writeRegistry(header + std::string(2 << 20, ';')); },
         "larger than 1088 KiB"},
        {"a folder",
         [](const TempConfigHome& home) { fs::create_directories(home.registryFile()); },
         "not a regular file"},
        {"a FIFO",
         [](const TempConfigHome& home) {
             fs::create_directories(home.path() + "/glowmites");
             // Opening a FIFO for reading normally waits for a writer, and there is none here, so
             // an implementation that did so would hang this test.
             ASSERT_EQ(mkfifo(home.registryFile().c_str(), 0600), 0);
         },
         "not a regular file"},
    };
    for (const UnusableCase& c : cases) {
        const TempConfigHome home;
        c.make(home);
        const auto before = home.contents();
        LONG result;

        // Each open gets its own capture, so the message from reading cannot satisfy the checks on
        // the one from writing.
        testing::internal::CaptureStderr();
        EXPECT_EQ(openForReading(result), nullptr) << c.name;
        EXPECT_EQ(result, ERROR_BADDB) << c.name;
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(home.registryFile()), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;

        testing::internal::CaptureStderr();
        EXPECT_EQ(openForWriting(result), nullptr) << c.name;
        EXPECT_EQ(result, ERROR_BADDB) << c.name;
        message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("not saving"), std::string::npos) << message;
        EXPECT_NE(message.find(home.registryFile()), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;

        EXPECT_EQ(home.contents(), before) << c.name;
    }
}

TEST(RegistryFile, ASaveKilledPartWayThroughLeavesTheOldFile) {
    // The new file is some 900 KB; a process that writes past its file size limit is killed
    // on the spot by SIGXFSZ, at a byte of our choosing.
    const std::vector<BYTE> blob(300000, 0xab);
    const std::string old = header + "\"v\"=dword:00000001\r\n";
    // The limits stop the save at its first byte, early on, and late but before its end: 300000
    // bytes at three characters each, as in "ab,", come to about 900000.
    for (const rlim_t limit : {rlim_t{0}, rlim_t{4096}, rlim_t{800000}}) {
        const TempConfigHome home;
        home.writeRegistry(old);
        // The limit and the signal have to strike a process of their own, since they would
        // otherwise end the test program.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit fileSize{limit, limit};
            setrlimit(RLIMIT_FSIZE, &fileSize);
            LONG result;
            HKEY key = openForWriting(result);
            RegSetValueExA(key, "blob", 0, REG_BINARY, blob.data(), blob.size());
            RegCloseKey(key);
            // Reached when the save was not killed; the parent then sees a normal exit and fails.
            // _exit skips the exit handlers and buffered output copied from the parent, and the
            // temporary folder stays for the parent to check and remove.
            _exit(0);
        }
        int status;
        waitpid(child, &status, 0);
        // Without this check an unchanged file would prove nothing, as the child might never have
        // started to write.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "limit " << limit;
        EXPECT_EQ(home.readRegistry(), old) << "limit " << limit;
    }
}

}  // namespace
