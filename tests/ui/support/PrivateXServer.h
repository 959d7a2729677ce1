#pragma once

#include <sys/types.h>

#include <string>

namespace loomia::test {

// An X server of the test's own (Xvfb, one 1280 × 800 screen), started at
// construction and stopped at destruction.  display() is empty when Xvfb is
// missing or did not come up.
class PrivateXServer {
public:
    PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    ~PrivateXServer();

    // ":<number>", for DISPLAY.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace loomia::test
