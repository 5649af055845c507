#include "serial/CommSettingsWin32.h"

#include <string>

namespace {

BYTE ParityConstant(Parity parity)
{
    switch (parity) {
    case Parity::Odd: return ODDPARITY;
    case Parity::Even: return EVENPARITY;
    default: return NOPARITY;
    }
}

}  // namespace

Result<DCB> LineControlBlock(const DCB& reported, const LineSettings& settings)
{
    if (settings.dataBits < 5 || settings.dataBits > 8)
        return Failure(Error{.text = "Unsupported number of data bits " + std::to_string(settings.dataBits),
                             .detail = {},
                             .systemCode = 0});

    DCB line = reported;
    line.DCBlength = sizeof line;
    line.BaudRate = settings.baudRate;
    line.ByteSize = static_cast<BYTE>(settings.dataBits);
    line.Parity = ParityConstant(settings.parity);
    line.StopBits = settings.stopBits == StopBits::Two ? TWOSTOPBITS : ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = settings.parity != Parity::None;

    // No flow control but what is asked for, and the modem lines stay where SetModemLines puts
    // them: a reader powered from DTR or RTS must not be switched on and off behind our back.
    line.fOutxCtsFlow = settings.hardwareFlowControl;
    line.fRtsControl = settings.hardwareFlowControl ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
    line.fOutxDsrFlow = FALSE;
    line.fDsrSensitivity = FALSE;
    line.fDtrControl = DTR_CONTROL_DISABLE;
    // XON/XOFF would drop the bytes 0x11 and 0x13 out of card codes, and fNull the byte 0x00; all
    // three are code bytes.
    line.fOutX = settings.softwareFlowControl;
    line.fInX = settings.softwareFlowControl;
    line.fNull = FALSE;
    // An error must not stop reception until someone clears it: errors are read with every look
    // (ClearCommError) and make the bytes of that look noise.
    line.fAbortOnError = FALSE;
    return line;
}

bool IsLineError(DWORD errors)
{
    constexpr DWORD LineErrors = CE_FRAME | CE_RXPARITY | CE_BREAK | CE_OVERRUN | CE_RXOVER;
    return (errors & LineErrors) != 0;
}
