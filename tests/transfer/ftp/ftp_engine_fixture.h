#pragma once

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/test_media.h"
#include "support/wait.h"
#include "transfer/ftp/engine.h"
#include "transfer/ftp/ftp_test_client.h"

namespace lorvane::test {

// Keeps every change the engine reports, as "deleted PATH", "moved PATH -> PATH" or
// "uploaded PATH".
class RecordingChangeListener : public ftp::ChangeListener {
  public:
    void itemDeleted(const std::string& path) override { record("deleted " + path); }
    void itemMoved(const std::string& path, const std::string& toPath) override {
        record("moved " + path + " -> " + toPath);
    }
    void itemUploaded(const std::string& path) override { record("uploaded " + path); }
    std::vector<std::string> changes() {
        std::lock_guard guard(lock_);
        return changes_;
    }

  private:
    void record(const std::string& change) {
        std::lock_guard guard(lock_);
        changes_.push_back(change);
    }
    std::mutex lock_;
    std::vector<std::string> changes_;
};

// The engine in this process on a free port, serving "Documents" in a scratch folder that
// also holds things outside it, with every logged message kept.
class FtpEngineFixture : public testing::Test {
  protected:
    void SetUp() override {
        base_ = scratchFolder("ftp");
        root_ = base_ / "Documents";
        std::filesystem::create_directories(root_);
        engine_.setLogCallback([this](int level, const std::string& message) {
            std::lock_guard guard(lock_);
            log_.push_back(std::to_string(level) + " " + message);
            logged_.notify_all();
        });
        engine_.setChangeListener(&changes_);
    }
    void TearDown() override { stop(); }

    // The options the FTP server runs the engine with, on any free port.
    static ftp::Options serverOptions() {
        ftp::Options options;
        options.port = 0;
        options.anonymousCanCreateDirs = true;
        options.dontResolve = true;
        options.allowDotFiles = true;
        options.customerProof = true;
        return options;
    }
    void start(const ftp::Options& options = serverOptions()) {
        runner_ = std::thread([this, options] { engine_.run(options, root_.string()); });
        port_ = engine_.waitUntilListening();
        ASSERT_NE(port_, 0) << engine_.failure();
    }
    void stop() {
        if (runner_.joinable()) {
            engine_.stop();
            runner_.join();
        }
    }

    // Waits until a logged message contains `text`.
    bool logged(const std::string& text) {
        std::unique_lock guard(lock_);
        return waitFor(logged_, guard, [&] {
            for (const auto& message : log_) {
                if (message.find(text) != std::string::npos) {
                    return true;
                }
            }
            return false;
        });
    }
    std::vector<std::string> notices() {
        std::lock_guard guard(lock_);
        std::vector<std::string> result;
        for (const auto& message : log_) {
            if (message.rfind("5 ", 0) == 0) {
                result.push_back(message.substr(2));
            }
        }
        return result;
    }

    void write(const std::filesystem::path& path, const std::string& content) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path base_, root_;
    RecordingChangeListener changes_;  // before the engine, which reports to it
    ftp::Engine engine_;
    std::thread runner_;
    uint16_t port_ = 0;
    std::mutex lock_;
    std::condition_variable logged_;
    std::vector<std::string> log_;  // "LEVEL message"
};

}  // namespace lorvane::test
