#pragma once

namespace lorvane::test {

// The argc and argv a Qt application object is made with in a test; they must outlive it.
struct QtArguments {
    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
};

}  // namespace lorvane::test
