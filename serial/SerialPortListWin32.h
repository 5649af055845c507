#pragma once

// Where Windows lists its serial ports (SerialPortList.h), and what the list asks of the registry.

#include <windows.h>

// The key, under HKEY_LOCAL_MACHINE, where serial drivers register each port: one value per port,
// the driver's device name, with the port's COM name as its data.
inline constexpr const wchar_t* SerialCommKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

// The rights the list opens that key with: reading only. Anything more (or a key made when it is
// missing) needs an administrator's rights, and an ordinary user's list would fail.
inline constexpr REGSAM SerialCommKeyAccess = KEY_READ;
