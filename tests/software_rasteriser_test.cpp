/*
 * Checks when a software rasteriser is told to use no threads of its own: first the bare decision,
 * from settings, frame rate and screen size, then its effect on the process environment. The
 * second test shares the environment and the global fps with the rest of the process, so it starts
 * from cleared variables, undoes a change that would spoil a later step, and puts the old values
 * back at the end.
 */
#include "platform/linux/host/software_rasteriser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "saver/settings.h"

namespace {

// An optional holding 0 differs from an empty one, so a choice of zero threads cannot pass for no
// choice at all.
constexpr std::optional<int> none = 0, mesas = std::nullopt;

TEST(SoftwareRasteriserThreads, NoneOfTheirOwnOnlyForTheDefaultSceneOrLighter) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(Settings&);
        double fps;
        int width, height;
        std::optional<int> threads;
    };
    const auto same = [](Settings&) {};
    // Rows expecting mesas raise one kind of load above the defaults, as 2560 x 1440 does with
    // 3,686,400 pixels against 2,073,600. The exception is NaN, for which every ordered comparison
    // is false.
    const Case cases[] = {
        {"defaults, 1920 x 1080", same, 20, 1920, 1080, none},
        {"fewer frames on a smaller screen", same, 10, 800, 600, none},
        {"fewer Glowmites, shorter Tails",
         [](Settings& s) {
             s.maxmites = 50;
             s.tail_length = 1;
         },
         20, 1920, 1080, none},
        {"60 fps", same, 60, 1920, 1080, mesas},
        {"no usable frame rate", same, std::nan(""), 1920, 1080, mesas},
        {"a larger screen", same, 20, 2560, 1440, mesas},
        {"1,000 Glowmites", [](Settings& s) { s.minmites = s.maxmites = 1000; }, 20, 1920, 1080,
         mesas},
        {"more Glowmites at least", [](Settings& s) { s.minmites = 500; }, 20, 1920, 1080, mesas},
        {"longer Tails", [](Settings& s) { s.tail_length = 5; }, 20, 1920, 1080, mesas},
        {"wider Tails", [](Settings& s) { s.tail_width = 4; }, 20, 1920, 1080, mesas},
        {"wider glowing Tails", [](Settings& s) { s.glow_factor = 3; }, 20, 1920, 1080, mesas},
        {"larger glyphs", [](Settings& s) { s.fsize = 3; }, 20, 1920, 1080, mesas},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        c.change(settings);
        EXPECT_EQ(softwareRasteriserThreads(settings, c.fps, c.width, c.height), c.threads);
    }
}

// Keeps a variable as the test found it.
class SavedVariable {
  public:
    explicit SavedVariable(const char* name) : name_(name) {
        // The value is copied before unsetenv, which may invalidate the pointer from getenv. An
        // unset variable leaves value_ empty, unlike one set to an empty string.
        if (const char* value = std::getenv(name))
            value_ = value;
        unsetenv(name);
    }
    ~SavedVariable() {
        if (value_)
            setenv(name_, value_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const char* name_;
    std::optional<std::string> value_;
};

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(SoftwareRasteriserThreads, SetOnlyForSoftwareAndNeverOverTheUsersOwnTuning) {
    const Settings defaults;
    const SavedVariable threads("LP_NUM_THREADS"), width("LP_NATIVE_VECTOR_WIDTH"),
        software("LIBGL_ALWAYS_SOFTWARE");
    // A graphics device draws: nothing is set.
    chooseSoftwareRasteriserThreads(defaults, 1920, 1080, false);
    EXPECT_EQ(variable("LP_NUM_THREADS"), std::nullopt);
    // The user's setting of either variable keeps the threads as they are.
    for (const char* name : {"LP_NUM_THREADS", "LP_NATIVE_VECTOR_WIDTH"}) {
        SCOPED_TRACE(name);
        setenv(name, "8", 1);
        chooseSoftwareRasteriserThreads(defaults, 1920, 1080, true);
        // The std::string makes this compare text; two char pointers would compare addresses.
        EXPECT_EQ(variable("LP_NUM_THREADS"), name == std::string("LP_NUM_THREADS")
                                                  ? std::optional<std::string>("8")
                                                  : std::nullopt);
        unsetenv(name);
    }
    // In software, by the display or by Mesa's own switch.
    for (const bool byDisplay : {true, false}) {
        SCOPED_TRACE(byDisplay);
        if (!byDisplay)
            setenv("LIBGL_ALWAYS_SOFTWARE", "true", 1);
        chooseSoftwareRasteriserThreads(defaults, 1920, 1080, byDisplay);
        EXPECT_EQ(variable("LP_NUM_THREADS"), "0");
        // Otherwise the second pass would find the "0" of the first and take it for the user's own
        // setting.
        unsetenv("LP_NUM_THREADS");
    }
    // Mesa reads "0" as no.
    setenv("LIBGL_ALWAYS_SOFTWARE", "0", 1);
    chooseSoftwareRasteriserThreads(defaults, 1920, 1080, false);
    EXPECT_EQ(variable("LP_NUM_THREADS"), std::nullopt);
    // The frame rate counts: 60 fps keep Mesa's threads.
    fps = 60;
    chooseSoftwareRasteriserThreads(defaults, 1920, 1080, true);
    EXPECT_EQ(variable("LP_NUM_THREADS"), std::nullopt);
    // fps is global, so a 60 left here would reach later tests.
    fps = defaultFps;
}

}  // namespace
