/*
 * Builds the failures whose kind the caller already knows, without asking the system anything.
 * Each starts from the defaults and fills in only what its kind needs, so the other texts and
 * lists stay empty.
 */
#include "serial/PortOpenFailure.h"

#include <utility>

PortOpenFailure LineNotConfigured(const std::string& path)
{
    PortOpenFailure failure;
    failure.problem = PortOpenProblem::LineNotConfigured;
    failure.path = path;
    return failure;
}

PortOpenFailure NoPortName()
{
    PortOpenFailure failure;
    failure.problem = PortOpenProblem::NoName;
    return failure;
}

PortOpenFailure NotASerialDevice(const std::string& path)
{
    PortOpenFailure failure;
    failure.problem = PortOpenProblem::NotASerialDevice;
    failure.path = path;
    return failure;
}

PortOpenFailure OtherDeviceUnderName(const std::string& path)
{
    PortOpenFailure failure;
    failure.problem = PortOpenProblem::OtherDevice;
    failure.path = path;
    return failure;
}

// An empty list of holders is valid: the port is still reported busy, only without naming who has
// it.
PortOpenFailure PortBusy(const std::string& path, std::vector<PortHolder> holders)
{
    PortOpenFailure failure;
    failure.problem = PortOpenProblem::Busy;
    failure.path = path;
    failure.holders = std::move(holders);
    return failure;
}
