#include "serial/SerialDeviceIdentity.h"

// Windows gives a USB adapter the same COM number each time it is plugged in (by its serial number,
// or by its socket when it has none), so the port name the user chose already stays with the
// reader, and no other device is ever found under it by chance. There is nothing more to identify a
// device by here.
std::optional<SerialDeviceIdentity> IdentifySerialDevice(SerialPort::Device)
{
    return std::nullopt;
}
