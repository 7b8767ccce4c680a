#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace lorvane {

// A restartable thread that calls its work function until the function returns false or the
// worker is stopped. An exception escaping the work function ends the thread and goes to the
// error handler.
class BackgroundWorker {
  public:
    using Work = std::function<bool()>;
    using ErrorHandler = std::function<void(const std::thread::id&, const std::string&)>;

    BackgroundWorker(Work work, ErrorHandler errorHandler);
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // Stops and joins a previous thread, then runs a new one. Throws std::system_error
    // ("thread constructor failed") when no thread can be made.
    void start();
    // Asks the thread to end after its current iteration and waits for it. Whatever the work
    // function blocks on must be woken first.
    void stop();
    // Waits for a thread that ends by itself.
    void join();

    bool isStopped() const { return stopped_; }

  protected:
    ~BackgroundWorker();
    virtual void run() = 0;
    // One pass of the loop the subclasses run on the worker's thread.
    void runLoop();

  private:
    void joinThread();

    // Guarded by lock_.
    std::unique_ptr<std::thread> thread_;
    const Work work_;
    const ErrorHandler errorHandler_;
    // Written under lock_ (or by the thread when its work is done); read by the thread without.
    std::atomic<bool> stopped_{true};
    std::mutex lock_;
};

// Tags naming the workers' roles; each makes its own BackgroundWorkerWrapper type.
struct Packetizer {};
struct AudioPrerender {};
struct VideoPrerender {};
struct SubtitleDecoder {};
struct VideoScheduler {};
struct PositionWatcher {};
struct HardwareSubtitlePacketizer {};
struct HardwareSubtitle {};

template <typename Role>
class BackgroundWorkerWrapper final : public BackgroundWorker {
  public:
    using BackgroundWorker::BackgroundWorker;
    // Stop before this object goes: the thread calls run() on it.
    ~BackgroundWorkerWrapper() { stop(); }

  protected:
    void run() override { runLoop(); }
};

}  // namespace lorvane
