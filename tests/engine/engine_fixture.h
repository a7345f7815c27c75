// A test fixture over the process-wide engine: the fixed texts are loaded
// once, every slot starts empty, and databases come from files written into a
// scratch directory.
#pragma once

#include "library_strings.h"
#include "tarnwell_embedded.h"
#include "test_support.h"

namespace testing_support {

class EngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tarnwell::AttachEngine(tarnwell::LibraryStrings()); }

    void SetUp() override { unloadAll(); }

    // A failed load leaves every slot not loaded.
    static void unloadAll() { ReloadDatabaseWithPathA(DB_ALL, "/nonexistent/tarnwell/none"); }

    uint32_t load(uint32_t mask, const std::string &name, const std::vector<uint8_t> &bytes)
    {
        return ReloadDatabaseWithPathA(mask, dir.write(name, bytes).c_str());
    }

    TempDir dir;
};

}  // namespace testing_support
