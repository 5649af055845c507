#include "desk/Desk.h"

#include "desk/PortFailureText.h"
#include "desk/ReadLogFormat.h"
#include "desk/Settings.h"
#include "desk/ShownCode.h"
#include "link/PrintedCardNumber.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// The window's texts in each state.
constexpr const char* ConnectCaption = "Połącz";
// The menu item's first caption marks its accelerator; once it has taken the button's texts it
// keeps them.
constexpr const char* FirstConnectMenuCaption = "P&ołącz";
constexpr const char* DisconnectCaption = "Rozłącz";
constexpr const char* ConnectedStatus = "Połączono";
constexpr const char* DisconnectedStatus = "Rozłączono";
constexpr const char* CannotOpenStatus = "Nie można otworzyć portu !";
constexpr const char* NoCodeYet = "00 00 00 00 00";
constexpr const char* AwaitingPortNote = "Połączy się, gdy port się pojawi.";

}  // namespace

std::string DeskView::PortToolTip() const
{
    return portNote.empty() ? portName : portName + '\n' + portNote;
}

void Desk::LogToStandardError(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

Desk::Desk(FilePath settingsFile, ReaderPorts& ports, Log log, Continued lastContinued)
    : settingsFile_(std::move(settingsFile)),
      log_(std::move(log)),
      session_(SystemSession()),
      readLog_(ReadLogFolderBeside(settingsFile_)),
      lastContinued_(std::move(lastContinued)),
      reader_(ports)
{
    // Counting continues starts now, so that a stop before the first look is known.
    (void)lastContinued_();
    view_.connectCaption = ConnectCaption;
    view_.connectMenuCaption = FirstConnectMenuCaption;
    view_.cardCode = NoCodeYet;
    view_.whyCannotType = session_.typer->WhyCannotType();
    LoadSettings();
}

Desk::Desk(FilePath settingsFile) : Desk(std::move(settingsFile), CardReader::SystemPorts()) {}

void Desk::LoadSettings()
{
    Result<std::string> loaded = ::LoadSettings(settingsFile_, reader_.PortName());
    if (loaded) {
        reader_.SetPortName(std::move(*loaded));
    } else {
        // The desk works as without a file; the reason is there for whoever looks for it.
        view_.portNote = ErrorLine(loaded.Error());
        log_("vorlin-desktop: " + view_.portNote);
    }
    view_.portName = reader_.PortName();
    if (!loaded)
        return;
    if (const Result<CodeEnd> end = LoadCodeEnd(settingsFile_))
        reader_.SetCodeEnd(*end);
    else
        log_("vorlin-desktop: " + ErrorLine(end.Error()));
    // The file was read a moment ago; should it fail now, the options stay off.
    if (const Result<DeskOptions> options = LoadOptions(settingsFile_))
        view_.options = *options;
}

void Desk::UseSession(DeskSession session)
{
    session_ = std::move(session);
    view_.whyCannotType = session_.typer->WhyCannotType();
}

void Desk::Start(Clock::time_point now)
{
    // Also when the log is off now: what was written while it was on is kept no longer either.
    readLog_.RemoveOldDays(session_.localTime());
    if (!view_.options.connectAtStart)
        return;
    // A reader not plugged in yet is waited for, as a vanished one is; by its name, the only thing
    // known of it.
    if (const Result<void, PortOpenProblem> connected = Connect(now);
        !connected && connected.Error() == PortOpenProblem::Missing) {
        connectedDevice_.reset();
        awaitingReader_ = true;
        nextLookForReader_ = now + ReaderWatchInterval;
        view_.statusReason += '\n';
        view_.statusReason += AwaitingPortNote;
    }
}

Result<void> Desk::ChangeOptions(const DeskOptions& options)
{
    const DeskOptions before = std::exchange(view_.options, options);
    if (!options.typeCode)
        view_.typingNote.clear();
    if (!options.logReads)
        view_.logNote.clear();
    return SaveOptions(settingsFile_, before, options);
}

void Desk::OptionsMenuOpening()
{
    const Result<bool> on = session_.systemStart->IsOn();
    view_.startsWithSystem = on && *on;
}

Result<void> Desk::StartWithSystem(bool on)
{
    const Result<void> set = session_.systemStart->Set(on);
    OptionsMenuOpening();
    return set;
}

std::optional<Desk::Clock::time_point> Desk::NextWake() const
{
    const std::optional<Clock::time_point> reception = NextReceptionWake();
    if (highlightEnds_ && (!reception || *highlightEnds_ < *reception))
        return highlightEnds_;
    return reception;
}

std::optional<Desk::Clock::time_point> Desk::NextReceptionWake() const
{
    if (awaitingReader_)
        return arrivalsReported_ ? std::nullopt : std::optional(nextLookForReader_);
    if (!reader_.IsOpen())
        return std::nullopt;
    const std::optional<Clock::time_point> look = reader_.NextLookDue();
    if (watchResumes_ && (!look || *watchResumes_ < *look))
        return watchResumes_;
    return look;
}

std::optional<std::chrono::milliseconds> Desk::WakeDelay(Clock::time_point now) const
{
    const std::optional<Clock::time_point> next = NextWake();
    if (!next)
        return std::nullopt;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
    return std::max(wait, std::chrono::milliseconds::zero());
}

void Desk::ToggleConnection(Clock::time_point now)
{
    if (settingsOpen_)
        return;
    awaitingReader_ = false;
    if (reader_.IsOpen())
        Disconnect();
    else
        (void)Connect(now);  // a failure shows in the status
}

std::optional<Desk::SettingsOpen> Desk::OpenSettings()
{
    if (!view_.settingsEnabled)
        return std::nullopt;
    awaitingReader_ = false;
    return std::optional<SettingsOpen>(std::in_place, *this);
}

void Desk::DevicesArrived(Clock::time_point now)
{
    if (awaitingReader_)
        LookForVanishedReader(now);
}

Result<void> Desk::ChoosePort(std::string_view portName)
{
    // The name is the one the open line was opened on: changed under it, the window would name one
    // port while codes come from another.
    if (reader_.IsOpen())
        return Failure(Error{.text = "Nie można zmienić portu podczas połączenia",
                             .detail = "Port " + reader_.PortName() + " jest otwarty; najpierw naciśnij Rozłącz.",
                             .systemCode = 0});
    reader_.SetPortName(TRY(PortNameToRemember(portName)));
    view_.portName = reader_.PortName();
    return SaveSettings(settingsFile_, reader_.PortName());
}

Result<void, PortOpenProblem> Desk::Connect(Clock::time_point now)
{
    const Result<void, PortOpenFailure> opened = reader_.OpenPort(now);
    if (!opened) {
        // The status stays short; the reason waits in its tooltip, and in the log of whoever
        // started the program, for someone who looks for it.
        ShowStatus(CannotOpenStatus, DescribePortFailure(opened.Error()));
        log_("vorlin-desktop: " + view_.statusReason);
        return Failure(opened.Error().problem);
    }
    connectedDevice_ = reader_.Device();
    ShowConnected();
    return {};
}

void Desk::ShowConnected()
{
    view_.connectCaption = view_.connectMenuCaption = DisconnectCaption;
    view_.settingsEnabled = false;
    ++view_.connection;
    watchResumes_.reset();
    foundNothingWhenReadable_ = false;
    FollowLine();
    ShowStatus(ConnectedStatus);
}

void Desk::Disconnect()
{
    view_.connectCaption = view_.connectMenuCaption = ConnectCaption;
    view_.settingsEnabled = true;
    reader_.ClosePort();
    watchResumes_.reset();
    FollowLine();
    // The field keeps the last code shown; its mark goes with the line, so that nothing wakes
    // while disconnected.
    EndHighlight(Clock::time_point::max());
    ShowStatus(DisconnectedStatus);
}

void Desk::PortReadable(int connection, Clock::time_point now)
{
    if (!reader_.IsOpen() || !view_.watchPort || connection != view_.connection)
        return;
    // Readable, yet nothing there: a wait armed before a look ends for the bytes that look then
    // took, which is no fault, and the watch goes on. Only a port found readable and empty twice
    // running stays so, and must not wake us again and again: the watch rests for WatchRest.
    const bool foundNothing = Look(now) == Found::Nothing;
    if (foundNothing && foundNothingWhenReadable_)
        watchResumes_ = now + WatchRest;
    foundNothingWhenReadable_ = foundNothing && !watchResumes_;
    FollowLine();
}

void Desk::Wake(Clock::time_point now)
{
    // A wake-up for the mark's end alone looks at nothing else.
    if (EndHighlight(now)) {
        const std::optional<Clock::time_point> reception = NextReceptionWake();
        if (!reception || now < *reception)
            return;
    }
    if (awaitingReader_) {
        if (!arrivalsReported_ && now >= nextLookForReader_)
            LookForVanishedReader(now);
        return;
    }
    if (!reader_.IsOpen())
        return;
    if (watchResumes_ && now >= *watchResumes_)
        watchResumes_.reset();
    Look(now);
    FollowLine();
}

void Desk::NoteHoldUp(Clock::time_point now)
{
    // Stopped since the last look, and going on just now: what this look finds may have come
    // while nothing looked. A look later than that finds what came after the stop.
    const std::optional<Clock::time_point> continued = lastContinued_();
    if (continued && *continued > lastLookAt_ && now - *continued < ContinuedLookWindow)
        reader_.HeldUp();
    lastLookAt_ = now;
}

Found Desk::Look(Clock::time_point now)
{
    NoteHoldUp(now);
    const PollResult poll = reader_.PollReceiver(now);
    if (poll.found == Found::Bytes)
        foundNothingWhenReadable_ = false;
    if (poll.found == Found::DeviceGone) {
        LetGoOfVanishedReader(now);
    } else if (poll.cardCode) {
        // By the look that proved it: no later look could tell more of it.
        view_.cardCode = *poll.cardCode;
        ShowRead(now);
    }
    return poll.found;
}

void Desk::ShowRead(Clock::time_point now)
{
    // Every code shown is marked, the same one again too: the field alone would not change.
    ++view_.codeReads;
    view_.codeHighlighted = true;
    highlightEnds_ = now + ReadHighlight;
    const LocalMoment at = session_.localTime();
    view_.lastReadTime = TimeOfDayText(at);
    PassOnRead(at);
}

void Desk::PassOnRead(const LocalMoment& at)
{
    const std::optional<std::array<std::uint8_t, CardCodeLength>> code = ParseCardCode(view_.cardCode);
    if (!code)
        return;
    const DeskOptions& options = view_.options;
    // Into another program's window only: while this program has the focus, the code is only shown.
    if (options.typeCode && view_.whyCannotType.empty() && !programFocused_) {
        const Result<void> typed = session_.typer->Type(TypedCode(*code, *options.typeCode), options.typeEnter);
        view_.typingNote = typed ? std::string() : ErrorLine(typed.Error());
    }
    if (options.logReads) {
        // A new day's first line also clears out the days no longer kept, for a desk that runs for
        // months without a restart.
        if (lastLoggedDay_ && DayOf(*lastLoggedDay_) != DayOf(at))
            readLog_.RemoveOldDays(at);
        lastLoggedDay_ = at;
        const Result<void> logged = readLog_.Append(at, *code);
        view_.logNote = logged ? std::string() : ErrorLine(logged.Error());
        if (!logged)
            log_("vorlin-desktop: " + view_.logNote);
    }
}

bool Desk::EndHighlight(Clock::time_point now)
{
    if (!highlightEnds_ || now < *highlightEnds_)
        return false;
    highlightEnds_.reset();
    view_.codeHighlighted = false;
    return true;
}

void Desk::LetGoOfVanishedReader(Clock::time_point now)
{
    // At once, so that its name is free when it comes back; only a device that can be told from
    // others is waited for.
    Disconnect();
    awaitingReader_ = connectedDevice_.has_value();
    nextLookForReader_ = now + ReaderWatchInterval;
}

void Desk::LookForVanishedReader(Clock::time_point now)
{
    // Only the device that vanished is taken, as the device itself says, not its name: a freed name
    // goes to the next adapter or pseudo-terminal, whose line would show someone else's bytes as
    // codes. A reader awaited since the start was never seen: its name is all there is. A failed
    // open (another device, permissions not yet set) is tried again quietly.
    nextLookForReader_ = now + ReaderWatchInterval;
    const Result<void, PortOpenFailure> opened =
        connectedDevice_ ? reader_.OpenPortOnDevice(*connectedDevice_, now) : reader_.OpenPort(now);
    if (!opened)
        return;
    connectedDevice_ = reader_.Device();
    awaitingReader_ = false;
    ShowConnected();
}

void Desk::FollowLine()
{
    // Bytes are taken in as they reach the port, so that the moment the line rests is known and a
    // code shows at the look that sees it rest. A burst that can no longer be a code only has to
    // be seen to end: the look NextWake() asks for once the line may have rested is enough, and a
    // card left on a repeating reader, or a flood, costs a look per QuietGap rather than a wake-up
    // per byte.
    view_.watchPort = reader_.IsOpen() && !watchResumes_ && !reader_.DroppingBurst();
}

void Desk::ShowStatus(std::string status, std::string reason)
{
    view_.status = std::move(status);
    view_.statusReason = std::move(reason);
}
