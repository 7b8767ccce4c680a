#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace lorvane {
namespace {

// Sets an environment variable for one scope.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { old_.empty() ? unsetenv(name_) : setenv(name_, old_.c_str(), 1); }

  private:
    const char* name_;
    std::string old_;
};

TEST(PathsTest, TheHomeComesFromTheOptionTheEnvironmentOrTheDataFolder) {
    ScopedVariable data("XDG_DATA_HOME", "/data");
    {
        ScopedVariable lorvane("LORVANE_HOME", "/srv/lorvane/");
        EXPECT_EQ(Paths("/given//home/").home(), "/given/home");
        EXPECT_EQ(Paths().home(), "/srv/lorvane");
    }
    ScopedVariable lorvane("LORVANE_HOME", nullptr);
    const Paths paths;
    EXPECT_EQ(paths.home(), "/data/lorvane");
    EXPECT_EQ(paths.documents(), "/data/lorvane/Documents");
    EXPECT_EQ(paths.streams(), "/data/lorvane/Library/Streams");
    EXPECT_EQ(paths.database(), "/data/lorvane/Library/Database.sqlite");
    // Relative homes become absolute.
    EXPECT_EQ(Paths("here").home(), (std::filesystem::current_path() / "here").string());
}

}  // namespace
}  // namespace lorvane
