// What the serial port asks of Windows, read where it is decided: the DCB handed to SetCommState,
// which of ClearCommError's errors make bytes noise, and the rights the port list asks of the
// registry. Wine shows none of these on a pseudo-terminal (it keeps 8 bits without parity, reports
// DTR and RTS enabled whatever was set, has no line errors, and lets a program open any key).

#include "serial/CommSettingsWin32.h"
#include "serial/SerialPortListWin32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

constexpr LineSettings ReaderLine{2400, 8, Parity::None, StopBits::One, false, false};

// What a driver might report before we set anything: every field the line speaks of set the other
// way, so that a field left alone shows.
DCB ReportedOtherwise()
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = 9600;
    dcb.ByteSize = 7;
    dcb.Parity = EVENPARITY;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fBinary = FALSE;
    dcb.fParity = TRUE;
    dcb.fOutxCtsFlow = TRUE;
    dcb.fOutxDsrFlow = TRUE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = TRUE;
    dcb.fOutX = TRUE;
    dcb.fInX = TRUE;
    dcb.fNull = TRUE;
    dcb.fRtsControl = RTS_CONTROL_TOGGLE;
    dcb.fAbortOnError = TRUE;
    dcb.fErrorChar = TRUE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.XonLim = 123;
    dcb.XoffLim = 45;
    dcb.XonChar = 0x21;
    dcb.XoffChar = 0x22;
    dcb.ErrorChar = 0x3F;
    dcb.EofChar = 0x1A;
    dcb.EvtChar = 0x0D;
    return dcb;
}

TEST(LineControlBlock, TheReadersLineIs2400Bit8N1BinaryWithoutFlowControlAndModemLinesLeftAlone)
{
    const Result<DCB> made = LineControlBlock(ReportedOtherwise(), ReaderLine);
    ASSERT_TRUE(made) << made.Error().text;
    const DCB& line = *made;
    EXPECT_EQ(line.DCBlength, sizeof(DCB));
    EXPECT_EQ(line.BaudRate, 2400u);
    EXPECT_EQ(line.ByteSize, 8);
    EXPECT_EQ(line.Parity, NOPARITY);
    EXPECT_EQ(line.StopBits, ONESTOPBIT);
    EXPECT_EQ(line.fBinary, 1u);
    EXPECT_EQ(line.fParity, 0u);
    // Every byte is a code byte: 0x00 kept (fNull would drop it), 0x11 and 0x13 too (XON/XOFF).
    EXPECT_EQ(line.fNull, 0u);
    EXPECT_EQ(line.fOutX, 0u);
    EXPECT_EQ(line.fInX, 0u);
    // No hardware handshake, and DTR and RTS not driven by the driver: they stay where
    // SetModemLines puts them.
    EXPECT_EQ(line.fOutxCtsFlow, 0u);
    EXPECT_EQ(line.fOutxDsrFlow, 0u);
    EXPECT_EQ(line.fDsrSensitivity, 0u);
    EXPECT_EQ(line.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
    EXPECT_EQ(line.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
    // An error does not stop reception until it is cleared.
    EXPECT_EQ(line.fAbortOnError, 0u);
}

TEST(LineControlBlock, KeepsWhatTheSettingsDoNotSpeakOf)
{
    const DCB reported = ReportedOtherwise();
    const Result<DCB> made = LineControlBlock(reported, ReaderLine);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->fErrorChar, reported.fErrorChar);
    EXPECT_EQ(made->fTXContinueOnXoff, reported.fTXContinueOnXoff);
    EXPECT_EQ(made->XonLim, reported.XonLim);
    EXPECT_EQ(made->XoffLim, reported.XoffLim);
    EXPECT_EQ(made->XonChar, reported.XonChar);
    EXPECT_EQ(made->XoffChar, reported.XoffChar);
    EXPECT_EQ(made->ErrorChar, reported.ErrorChar);
    EXPECT_EQ(made->EofChar, reported.EofChar);
    EXPECT_EQ(made->EvtChar, reported.EvtChar);
}

struct LineCase {
    const char* name;
    LineSettings settings;
    DWORD baudRate;
    BYTE byteSize;
    BYTE parity;
    BYTE stopBits;
    bool parityChecked;
    bool ctsFlow;
    DWORD rtsControl;
    bool xonXoff;
};

std::ostream& operator<<(std::ostream& out, const LineCase& c) { return out << c.name; }

// clang-format off
const LineCase LineCases[] = {
    {"Reader",           ReaderLine,                                             2400,   8, NOPARITY,   ONESTOPBIT,  false, false, RTS_CONTROL_DISABLE,   false},
    {"OddSevenBits",     {9600, 7, Parity::Odd, StopBits::One, false, false},    9600,   7, ODDPARITY,  ONESTOPBIT,  true,  false, RTS_CONTROL_DISABLE,   false},
    {"EvenTwoStopBits",  {1200, 5, Parity::Even, StopBits::Two, false, false},   1200,   5, EVENPARITY, TWOSTOPBITS, true,  false, RTS_CONTROL_DISABLE,   false},
    {"HardwareFlow",     {115200, 8, Parity::None, StopBits::One, true, false},  115200, 8, NOPARITY,   ONESTOPBIT,  false, true,  RTS_CONTROL_HANDSHAKE, false},
    {"SoftwareFlow",     {19200, 6, Parity::None, StopBits::One, false, true},   19200,  6, NOPARITY,   ONESTOPBIT,  false, false, RTS_CONTROL_DISABLE,   true},
};
// clang-format on

class LineControlBlockSettings : public ::testing::TestWithParam<LineCase> { };

TEST_P(LineControlBlockSettings, AsksForTheLineAsSet)
{
    const LineCase& c = GetParam();
    const Result<DCB> made = LineControlBlock(ReportedOtherwise(), c.settings);
    ASSERT_TRUE(made) << made.Error().text;
    EXPECT_EQ(made->BaudRate, c.baudRate);
    EXPECT_EQ(made->ByteSize, c.byteSize);
    EXPECT_EQ(made->Parity, c.parity);
    EXPECT_EQ(made->StopBits, c.stopBits);
    EXPECT_EQ(made->fParity != 0, c.parityChecked);
    EXPECT_EQ(made->fOutxCtsFlow != 0, c.ctsFlow);
    EXPECT_EQ(made->fRtsControl, c.rtsControl);
    EXPECT_EQ(made->fOutX != 0, c.xonXoff);
    EXPECT_EQ(made->fInX != 0, c.xonXoff);
    // Whatever else is asked for, these stay as the reader needs them.
    EXPECT_EQ(made->fBinary, 1u);
    EXPECT_EQ(made->fNull, 0u);
    EXPECT_EQ(made->fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
    EXPECT_EQ(made->fOutxDsrFlow, 0u);
    EXPECT_EQ(made->fAbortOnError, 0u);
}

INSTANTIATE_TEST_SUITE_P(Settings, LineControlBlockSettings, ::testing::ValuesIn(LineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineControlBlock, RefusesDataBitsADcbCannotCarry)
{
    for (const int dataBits : {0, 4, 9, 16}) {
        LineSettings settings = ReaderLine;
        settings.dataBits = dataBits;
        const Result<DCB> made = LineControlBlock(ReportedOtherwise(), settings);
        ASSERT_FALSE(made) << dataBits;
        EXPECT_NE(made.Error().text.find(std::to_string(dataBits)), std::string::npos) << made.Error().text;
    }
}

struct ErrorsCase {
    const char* name;
    DWORD errors;
    bool lineError;
};

std::ostream& operator<<(std::ostream& out, const ErrorsCase& c) { return out << c.name; }

const ErrorsCase ErrorsCases[] = {
    {"None", 0, false},
    {"Framing", CE_FRAME, true},
    {"Parity", CE_RXPARITY, true},
    {"Break", CE_BREAK, true},
    {"UartOverrun", CE_OVERRUN, true},
    {"QueueOverflow", CE_RXOVER, true},
    // Sending is none of the reader's business: its errors say nothing of the received bytes.
    {"TransmitQueueFull", CE_TXFULL, false},
    {"FramingAmongOthers", CE_TXFULL | CE_FRAME, true},
    {"Several", CE_FRAME | CE_RXPARITY | CE_BREAK, true},
};

class LineErrors : public ::testing::TestWithParam<ErrorsCase> { };

TEST_P(LineErrors, AreTheErrorsThatMakeReceivedBytesNoise)
{
    const ErrorsCase& c = GetParam();
    EXPECT_EQ(IsLineError(c.errors), c.lineError);
}

INSTANTIATE_TEST_SUITE_P(ClearCommErrors, LineErrors, ::testing::ValuesIn(ErrorsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An ordinary user may only read HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: a list that asked for more
// would fail for everyone but an administrator. Wine grants any rights, so the rights asked for are
// read here.
TEST(SerialPortListRights, AsksOnlyToReadTheKeyWindowsListsItsPortsIn)
{
    EXPECT_EQ(SerialCommKeyAccess, static_cast<REGSAM>(KEY_READ));
    constexpr REGSAM writing =
        KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
    EXPECT_EQ(SerialCommKeyAccess & writing, 0u);
    // Enumerating the values needs both.
    EXPECT_EQ(SerialCommKeyAccess & KEY_QUERY_VALUE, static_cast<REGSAM>(KEY_QUERY_VALUE));
    EXPECT_EQ(std::wstring(SerialCommKey), L"HARDWARE\\DEVICEMAP\\SERIALCOMM");
}

}  // namespace
