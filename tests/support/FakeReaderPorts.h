#pragma once

// Serial ports that exist only in the test: a port is plugged in under a name, with or without
// something that identifies its device, bytes arrive on it when the test says, and it vanishes or
// refuses to open when the test says. Nothing here waits or touches the system.

#include "link/ReaderPorts.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FakeReaderPorts final : public ReaderPorts {
public:
    // A device appears under `name`.
    void Plug(const std::string& name, std::optional<SerialDeviceIdentity> identity = std::nullopt);

    // The device under `name` goes: an open port on it finds it gone.
    void Unplug(const std::string& name);

    // Opening `name` fails with `failure` from now on.
    void Refuse(const std::string& name, PortOpenFailure failure);

    // Bytes reach the port open on `name`; with `lineError`, a line error came among them.
    void Arrive(const std::string& name, std::vector<std::uint8_t> bytes, bool lineError = false);

    // Whether a port on `name` is open now.
    bool IsOpen(const std::string& name) const;

    Result<std::unique_ptr<ReaderPort>, PortOpenFailure> Open(const std::string& portName) override;
    Result<std::unique_ptr<ReaderPort>, PortOpenFailure>
    OpenIfSameDevice(const std::string& portName, const SerialDeviceIdentity& device) override;

    struct Device;

private:
    std::map<std::string, std::shared_ptr<Device>> devices_;
    std::map<std::string, PortOpenFailure> refusals_;
};
