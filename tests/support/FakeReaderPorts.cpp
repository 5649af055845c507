/*
 * Plays serial ports in memory. A device record is shared between the map, where Plug() puts it
 * under a name, and the port that Open() makes from it, so what Arrive() queues and Unplug() marks
 * reaches the open port directly, even after the map entry has gone. The record's open flag
 * follows the port's lifetime: it limits a device to one port at a time and decides whether
 * arriving bytes are kept.
 */
#include "support/FakeReaderPorts.h"

#include <algorithm>

struct FakeReaderPorts::Device {
    std::optional<SerialDeviceIdentity> identity;
    bool present = true;
    bool open = false;
    std::vector<std::uint8_t> queued;
    bool lineError = false;
};

namespace {

class FakePort final : public ReaderPort {
public:
    explicit FakePort(std::shared_ptr<FakeReaderPorts::Device> device) : device_(std::move(device))
    {
        device_->open = true;
    }
    ~FakePort() override { device_->open = false; }
    FakePort(const FakePort&) = delete;
    FakePort& operator=(const FakePort&) = delete;

    Result<std::size_t> QueuedBytes() override
    {
        // A device that has gone is reported here even with bytes still queued; Read() does not
        // look at this flag.
        if (!device_->present)
            return Failure(Error{.text = "The device has gone", .detail = {}, .systemCode = 0});
        return device_->queued.size();
    }

    Result<SerialPort::Received> Read(std::span<std::uint8_t> buffer) override
    {
        // With 10 bytes queued and room for 4, this takes the first 4 and leaves 6 for the next
        // read.
        const std::size_t count = std::min(buffer.size(), device_->queued.size());
        std::copy_n(device_->queued.begin(), count, buffer.begin());
        device_->queued.erase(device_->queued.begin(), device_->queued.begin() + static_cast<std::ptrdiff_t>(count));
        // Reported once, by the first read after it arrived, wherever in the queue it belongs.
        const bool lineError = std::exchange(device_->lineError, false);
        return SerialPort::Received{.read = count, .size = count, .lineError = lineError};
    }

    // Nothing the system knows: no descriptor on Linux, no handle on Windows.
#ifdef _WIN32
    SerialPort::Handle WatchHandle() const override { return nullptr; }
#else
    SerialPort::Handle WatchHandle() const override { return -1; }
#endif
    const std::optional<SerialDeviceIdentity>& Device() const override { return device_->identity; }

private:
    std::shared_ptr<FakeReaderPorts::Device> device_;
};

}  // namespace

void FakeReaderPorts::Plug(const std::string& name, std::optional<SerialDeviceIdentity> identity)
{
    auto device = std::make_shared<Device>();
    device->identity = std::move(identity);
    // A port still open on an earlier device of this name keeps the old record; bytes that arrive
    // from now on go to the new one.
    devices_[name] = std::move(device);
}

void FakeReaderPorts::Unplug(const std::string& name)
{
    if (const auto device = devices_.find(name); device != devices_.end()) {
        // Marked before the entry is erased, since an open port learns of the loss through the
        // shared record.
        device->second->present = false;
        devices_.erase(device);
    }
}

void FakeReaderPorts::Refuse(const std::string& name, PortOpenFailure failure)
{
    refusals_[name] = std::move(failure);
}

void FakeReaderPorts::Arrive(const std::string& name, std::vector<std::uint8_t> bytes, bool lineError)
{
    // at() throws std::out_of_range when nothing is plugged in under the name.
    Device& device = *devices_.at(name);
    if (!device.open)
        return;  // as on a real line: nobody listening, nothing kept
    device.queued.insert(device.queued.end(), bytes.begin(), bytes.end());
    device.lineError = device.lineError || lineError;
}

bool FakeReaderPorts::IsOpen(const std::string& name) const
{
    const auto device = devices_.find(name);
    return device != devices_.end() && device->second->open;
}

Result<std::unique_ptr<ReaderPort>, PortOpenFailure> FakeReaderPorts::Open(const std::string& portName)
{
    // Refusals are looked up first, so a refused name fails with or without a device, and plugging
    // one in does not lift the refusal.
    if (const auto refusal = refusals_.find(portName); refusal != refusals_.end())
        return Failure(refusal->second);
    const auto device = devices_.find(portName);
    if (device == devices_.end()) {
        PortOpenFailure missing;
        missing.problem = PortOpenProblem::Missing;
        missing.path = portName;
        return Failure(std::move(missing));
    }
    if (device->second->open)
        return Failure(PortBusy(portName, {}));
    return std::unique_ptr<ReaderPort>(std::make_unique<FakePort>(device->second));
}

Result<std::unique_ptr<ReaderPort>, PortOpenFailure>
FakeReaderPorts::OpenIfSameDevice(const std::string& portName, const SerialDeviceIdentity& device)
{
    // A device plugged in without an identity equals none, so it counts as another device. With
    // nothing plugged in, the comparison is skipped and Open() reports the port missing, or
    // refused.
    if (const auto plugged = devices_.find(portName);
        plugged != devices_.end() && plugged->second->identity != device)
        return Failure(OtherDeviceUnderName(portName));
    return Open(portName);
}
