#pragma once

#include <string>

namespace lorvane {

// One line on a terminal, rewritten in place: elapsed and total time and the state. Nothing when
// standard output is not a terminal.
class StatusLine {
  public:
    StatusLine();
    ~StatusLine();
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    void setDuration(double seconds) { duration_ = seconds; }
    void setState(const char* state);
    void setPosition(double fraction);

  private:
    void show();

    const bool enabled_;
    bool shown_ = false;
    double duration_ = 0;
    double fraction_ = 0;
    std::string state_ = "Loading";
};

}  // namespace lorvane
