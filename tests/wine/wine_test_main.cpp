// The Wine tests' entry. "--boot-prefix" creates the shared Wine prefix once per run (CTest
// runs it first, as the fixture of every Wine test); anything else runs the tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "wine_session.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--boot-prefix") == 0) {
        if (WineSession::bootPrefix())
            return 0;
        std::fprintf(stderr, "wineboot failed for %s\n", WineSession::prefix().c_str());
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
