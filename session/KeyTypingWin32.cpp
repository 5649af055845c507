#include "session/KeyTyping.h"
#include "session/KeyTypingText.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

INPUT KeyEvent(WORD virtualKey, wchar_t unit, DWORD flags)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = unit;
    input.ki.dwFlags = flags;
    return input;
}

// Types through SendInput: each character as itself (KEYEVENTF_UNICODE), whatever the keyboard
// layout; Enter as the Return key, which a window takes as a key, not as a character.
class SendInputTyper final : public KeyTyper {
public:
    std::string WhyCannotType() const override { return {}; }

    Result<void> Type(std::string_view text, bool enter) override
    {
        TRY(CheckTypable(text));
        std::vector<INPUT> inputs;
        for (char character : text) {
            inputs.push_back(KeyEvent(0, static_cast<wchar_t>(character), KEYEVENTF_UNICODE));
            inputs.push_back(KeyEvent(0, static_cast<wchar_t>(character), KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
        }
        if (enter) {
            inputs.push_back(KeyEvent(VK_RETURN, 0, 0));
            inputs.push_back(KeyEvent(VK_RETURN, 0, KEYEVENTF_KEYUP));
        }
        if (inputs.empty())
            return {};
        UINT sent = ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        if (sent == inputs.size())
            return {};
        // Fewer events than asked for: another program's input came between (Windows lets only one
        // in at a time), or the system refused it (a desktop the user does not see, such as the lock
        // screen).
        DWORD error = ::GetLastError();
        // A key left down would stay down for what the user types next.
        if (sent % 2 == 1)
            ::SendInput(1, &inputs[sent], sizeof(INPUT));
        Error failure = CannotType("Windows took " + std::to_string(sent) + " of " + std::to_string(inputs.size()) +
                                   " key events: " + SystemError(static_cast<int>(error)).text);
        failure.systemCode = static_cast<int>(error);
        return Failure(failure);
    }
};

}  // namespace

std::unique_ptr<KeyTyper> SystemKeyTyper() { return std::make_unique<SendInputTyper>(); }
