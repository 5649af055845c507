#pragma once

// Needs XVFB, the path of the Xvfb program, defined by the test's build (tests/CMakeLists.txt).

#include "support/ChildProcess.h"

#include <csignal>
#include <optional>
#include <string>
#include <vector>

// An X server of the test's own, on a display number it picks itself (-displayfd), ended with the
// test. It does not reset when its last client leaves, as a desktop's server, which has the
// desktop's clients, does not: a connection opened during a reset would be refused.
class OwnXServer {
public:
    explicit OwnXServer(std::vector<std::string> arguments = {})
    {
        arguments.insert(arguments.end(), {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "640x480x24"});
        server_.emplace(XVFB, arguments);
        name_ = ":" + server_->ReadLine();
    }
    ~OwnXServer()
    {
        server_->Send(SIGTERM);
        server_->Wait();
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    const std::string& Name() const { return name_; }

private:
    std::optional<ChildProcess> server_;
    std::string name_;
};

