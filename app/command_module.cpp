#include "app/command_module.h"

#include <filesystem>
#include <iostream>

#include <dlfcn.h>

namespace lorvane {

namespace {

using ModuleMain = int (*)(int argc, char** argv);

// Beside the program: the build tree and an installation lay it out the same way.
std::string modulePath(const char* file) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return (program.parent_path() / file).lexically_normal().string();
}

int runInModule(const char* file, const char* entry, const std::vector<std::string>& arguments) {
    const std::string path = modulePath(file);
    // Kept loaded to the end of the process: what it starts lives as long.
    void* module = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    const auto run = module ? reinterpret_cast<ModuleMain>(::dlsym(module, entry)) : nullptr;
    if (!run) {
        std::cerr << "lorvane: cannot load " << path << ": " << ::dlerror() << std::endl;
        return 1;
    }
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    static char name[] = "lorvane";
    argv.push_back(name);
    for (auto& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return run(static_cast<int>(copies.size() + 1), argv.data());
}

}  // namespace

int runInCoreModule(const std::vector<std::string>& arguments) {
    return runInModule(LORVANE_CORE_MODULE, "lorvane_core_module_main", arguments);
}

int runInCommandModule(const std::vector<std::string>& arguments) {
    return runInModule(LORVANE_COMMAND_MODULE, "lorvane_module_main", arguments);
}

}  // namespace lorvane
