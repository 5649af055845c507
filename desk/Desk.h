#pragma once

// The reception desk's program, without a window: what the user commands, what the reader sends
// and the passing of time go in; what the window should show comes out. A window (Qt on Linux,
// Win32 on Windows) only draws View(), forwards the user's commands and the port's readability,
// and calls Wake() at NextWake().

#include "desk/DeskSession.h"
#include "desk/Options.h"
#include "desk/ReadLog.h"
#include "link/CardReader.h"
#include "platform/FilePath.h"
#include "platform/ProcessContinued.h"
#include "platform/Result.h"
#include "serial/SerialDeviceIdentity.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// What the main window shows.
struct DeskView {
    std::string connectCaption;      // the connect button
    std::string connectMenuCaption;  // its menu item: with its accelerator until the first connect
    bool settingsEnabled = true;     // "Ustawienia", only while disconnected
    std::string portName;            // the left status panel
    std::string portNote;            // why the settings file could not be read; empty when it could
    std::string status;              // the right status panel
    std::string statusReason;        // why, for the right panel's tooltip; empty when nothing to add
    std::string cardCode;            // the code field
    int codeReads = 0;               // counts the codes shown, the same code again included
    bool codeHighlighted = false;    // the code field marks the code just shown, for ReadHighlight
    std::string lastReadTime;        // the time of day of the last code shown; empty before the first
    bool watchPort = false;          // watch the open port for readability, and call PortReadable()
    int connection = 0;              // counts the opens, so that a window can tell a port from the last
    DeskOptions options;             // what is checked in the "Opcje" menu
    bool startsWithSystem = false;   // "Uruchamiaj z systemem", as the system said when last asked
    std::string whyCannotType;       // why typing the code is not offered here; empty when it is
    std::string typingNote;          // why the last code could not be typed; empty when it was
    std::string logNote;             // why the last code could not be written to the log; empty when it was

    // The left status panel's tooltip: the whole port name, which the panel may shorten, and under
    // it why the settings file could not be read.
    std::string PortToolTip() const;
};

class Desk {
public:
    using Clock = CardReader::Clock;

    // How long the port watch rests once looks at a readable port found nothing twice running: a
    // port whose waits end at once with nothing to tell (Wine's, on a pseudo-terminal) is then
    // looked at about this often, rather than again and again.
    static constexpr std::chrono::milliseconds WatchRest{100};
    // How often a reader that vanished is looked for, unless the window reports devices arriving.
    static constexpr std::chrono::seconds ReaderWatchInterval{1};
    // How long the code field stays marked after each code shown, so that a card laid again is
    // seen to have been read even when its code is already there.
    static constexpr std::chrono::milliseconds ReadHighlight{500};

    // Takes a report for whoever started the program: one line, without its line break.
    using Log = std::function<void(const std::string& line)>;

    // Writes the line to standard error. Through stdio rather than std::cerr: iostreams set up at
    // start-up would weigh on the program's memory for two rare lines.
    static void LogToStandardError(const std::string& line);

    // When the process was last continued after being stopped (see LastContinued()).
    using Continued = std::function<std::optional<Clock::time_point>()>;

    // How soon after a continue a look may find bytes that waited through the stop: the window
    // looks at a readable port as soon as the program runs again.
    static constexpr std::chrono::milliseconds ContinuedLookWindow{100};

    // Reads the port name from `settingsFile`, which is where "OK" in the settings dialog saves it;
    // reports go to `log`. `ports` must outlive the desk.
    Desk(FilePath settingsFile, ReaderPorts& ports, Log log = LogToStandardError,
         Continued lastContinued = LastContinued);
    explicit Desk(FilePath settingsFile);
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    const DeskView& View() const noexcept { return view_; }
    const std::string& PortName() const noexcept { return reader_.PortName(); }
    bool Connected() const noexcept { return reader_.IsOpen(); }

    // What the window waits on, while the view says to watch the open port: readable when the port
    // has something to say (see SerialPort::WatchHandle).
    SerialPort::Handle WatchHandle() const noexcept { return reader_.WatchHandle(); }

    // What the desk reaches of the session: the system's unless told otherwise.
    void UseSession(DeskSession session);

    // The program has started and its window is up: with "Łącz przy starcie" on, connects as Połącz
    // would, and a reader that is not there yet is connected as soon as it appears; the log's files of
    // days no longer kept go.
    void Start(Clock::time_point now);

    // When Wake() must be called next; nothing while nothing is awaited, so that an idle desk
    // costs no wake-ups.
    std::optional<Clock::time_point> NextWake() const;

    // How long from `now` until NextWake(), in the whole milliseconds a window's timer counts:
    // rounded up, as a wake-up that comes early only has the desk ask again, and nothing when it
    // has passed. Nothing while nothing is awaited.
    std::optional<std::chrono::milliseconds> WakeDelay(Clock::time_point now) const;

    // Połącz or Rozłącz, from the button or the menu.
    void ToggleConnection(Clock::time_point now);

    // The window will call DevicesArrived() whenever the system says a serial device has arrived (on
    // Windows it is told so), so a reader that vanished is looked for then, and NextWake() asks for
    // no look every ReaderWatchInterval. A window that is not told looks at that interval.
    void ReportsDeviceArrivals() { arrivalsReported_ = true; }

    // A serial device has arrived: a reader that vanished is looked for now.
    void DevicesArrived(Clock::time_point now);

    // While it lives, the settings dialog is open: Połącz and Rozłącz do nothing, as the dialog
    // holds the window; one sent anyway (by another program) would open the port it may change.
    class [[nodiscard]] SettingsOpen {
    public:
        explicit SettingsOpen(Desk& desk) : desk_(desk) { desk_.settingsOpen_ = true; }
        ~SettingsOpen() { desk_.settingsOpen_ = false; }
        SettingsOpen(const SettingsOpen&) = delete;
        SettingsOpen& operator=(const SettingsOpen&) = delete;

    private:
        Desk& desk_;
    };

    // "Ustawienia": the dialog may open, and the user takes over from a watch for a vanished
    // reader. Nothing while the item is disabled (connected), whoever asks: an accelerator, another
    // program.
    std::optional<SettingsOpen> OpenSettings();

    // "OK" in the settings dialog: the name, without the blanks around it, is in use from now on,
    // and remembered in the settings file. Answers an Error, in Polish with the reason as its
    // detail, and changes nothing while connected (whichever window asks), or when the name is too
    // long to be read back (see PortNameToRemember). Answers the save's Error ("Unable to write to
    // ...") when the name cannot be remembered; the name then stays in use.
    Result<void> ChoosePort(std::string_view portName);

    // The user has changed the "Opcje" menu: the options are in use at once, and remembered in the
    // settings file. When they cannot be remembered, they stay in use for this run, and the save's
    // error ("Unable to write to ...") says why.
    Result<void> ChangeOptions(const DeskOptions& options);

    // The "Opcje" menu opens: whether the program starts with the session is asked of the system
    // then, as another program (or the user) may have changed it meanwhile.
    void OptionsMenuOpening();

    // "Uruchamiaj z systemem": adds or removes the program's entry in the system's place.
    Result<void> StartWithSystem(bool on);

    // Whether one of this program's windows has the keyboard focus: a code is then only shown, never
    // typed, as it would be typed into the program itself.
    void ProgramFocused(bool focused) noexcept { programFocused_ = focused; }

    // The port of connection number `connection` (DeskView::connection, as it was when the watch
    // began) has something to read. News of an earlier connection, or of a watch the desk has
    // since stopped, is dropped.
    void PortReadable(int connection, Clock::time_point now);

    // The moment NextWake() named has come (or passed).
    void Wake(Clock::time_point now);

private:
    void LoadSettings();
    Result<void, PortOpenProblem> Connect(Clock::time_point now);
    void ShowConnected();
    void Disconnect();
    Found Look(Clock::time_point now);
    void NoteHoldUp(Clock::time_point now);
    void ShowRead(Clock::time_point now);
    void PassOnRead(const LocalMoment& at);
    bool EndHighlight(Clock::time_point now);
    std::optional<Clock::time_point> NextReceptionWake() const;
    void LetGoOfVanishedReader(Clock::time_point now);
    void LookForVanishedReader(Clock::time_point now);
    void FollowLine();
    void ShowStatus(std::string status, std::string reason = {});

    const FilePath settingsFile_;
    const Log log_;
    DeskSession session_;
    ReadLog readLog_;
    // The day of the last line written to the log; a new day's first line also clears out old days.
    std::optional<LocalMoment> lastLoggedDay_;
    bool programFocused_ = false;
    const Continued lastContinued_;
    // When the port was last looked at.
    Clock::time_point lastLookAt_{};
    CardReader reader_;
    DeskView view_;

    // When the code field's mark of the last read goes.
    std::optional<Clock::time_point> highlightEnds_;
    // After looks at a readable port found nothing twice running, the watch rests until then.
    std::optional<Clock::time_point> watchResumes_;
    // Whether the last look the watch asked for found nothing.
    bool foundNothingWhenReadable_ = false;

    // The device the reader was on at the last connect; nothing when it had nothing to tell it by.
    std::optional<SerialDeviceIdentity> connectedDevice_;
    // Set when that device vanished while connected, or when the port to connect to at start was not
    // there: it is looked for until it is back or the user takes over (Połącz/Rozłącz or Ustawienia).
    bool awaitingReader_ = false;
    Clock::time_point nextLookForReader_{};
    // Whether the window reports devices arriving (see ReportsDeviceArrivals).
    bool arrivalsReported_ = false;
    // The settings dialog is open (SettingsOpen).
    bool settingsOpen_ = false;
};
