/*
 * Ties each menu command to one setting, and the code forms to a run of commands numbered by their
 * place in AllCodeForms. The same numbering serves building the menu, marking the chosen form and
 * reading a pick back, so the three agree as long as FormCommand does the mapping. No state is
 * kept here: the check marks are redrawn from the view, and a pick only yields new options for the
 * caller to apply.
 */
#include "win32/OptionsMenu.h"

#include "platform/Win32Text.h"
#include "win32/WindowIds.h"

namespace {

// The form at index 2 of AllCodeForms gets TypeFirstFormCommand + 2. A form not in the list falls
// back to the command for typing nothing.
UINT FormCommand(CodeForm form)
{
    for (std::size_t i = 0; i < AllCodeForms.size(); ++i) {
        if (AllCodeForms[i] == form)
            return static_cast<UINT>(TypeFirstFormCommand + static_cast<int>(i));
    }
    return TypeNothingCommand;
}

// By command, the system searches submenus too, so the typing submenu's items are reached through
// the options menu.
void Check(HMENU menu, UINT command, bool checked)
{
    ::CheckMenuItem(menu, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// A submenu is addressed by position here, having no command of its own: two items stand before
// it, at 0 and 1. Adding or moving an item above it means changing this number.
constexpr UINT TypeCodeMenuPosition = 2;

}  // namespace

HMENU MakeOptionsMenu()
{
    const HMENU typing = ::CreatePopupMenu();
    ::AppendMenuW(typing, MF_STRING, TypeNothingCommand, Widen(window_text::TypeNothingItem).c_str());
    for (const CodeForm form : AllCodeForms)
        ::AppendMenuW(typing, MF_STRING, FormCommand(form), Widen(window_text::TypeFormItem(form)).c_str());
    ::AppendMenuW(typing, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(typing, MF_STRING, TypeEnterCommand, Widen(window_text::TypeEnterItem).c_str());

    const HMENU options = ::CreatePopupMenu();
    ::AppendMenuW(options, MF_STRING, ConnectAtStartCommand, Widen(window_text::ConnectAtStartItem).c_str());
    ::AppendMenuW(options, MF_STRING, AlwaysOnTopCommand, Widen(window_text::AlwaysOnTopItem).c_str());
    ::InsertMenuW(options, TypeCodeMenuPosition, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(typing),
                  Widen(window_text::TypeCodeMenu).c_str());
    ::AppendMenuW(options, MF_STRING, LogReadsCommand, Widen(window_text::LogReadsItem).c_str());
    ::AppendMenuW(options, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(options, MF_STRING, StartWithSystemCommand, Widen(window_text::StartWithSystemItem).c_str());
    return options;
}

void ShowOptions(HMENU optionsMenu, const DeskView& view)
{
    const DeskOptions& options = view.options;
    Check(optionsMenu, ConnectAtStartCommand, options.connectAtStart);
    Check(optionsMenu, AlwaysOnTopCommand, options.alwaysOnTop);
    // No form chosen marks the "nothing" item, so one item of the radio range is marked either
    // way.
    const UINT form = options.typeCode ? FormCommand(*options.typeCode) : UINT{TypeNothingCommand};
    ::CheckMenuRadioItem(optionsMenu, TypeNothingCommand, FormCommand(AllCodeForms.back()), form, MF_BYCOMMAND);
    Check(optionsMenu, TypeEnterCommand, options.typeEnter);
    Check(optionsMenu, LogReadsCommand, options.logReads);
    Check(optionsMenu, StartWithSystemCommand, view.startsWithSystem);
    ::EnableMenuItem(optionsMenu, TypeCodeMenuPosition,
                     MF_BYPOSITION | (view.whyCannotType.empty() ? MF_ENABLED : MF_GRAYED));
}

// `options` is a copy, so the caller's stay as they were until the result is applied.
// StartWithSystemCommand gives nothing here.
std::optional<DeskOptions> OptionsAfter(UINT command, DeskOptions options)
{
    switch (command) {
    case ConnectAtStartCommand:
        options.connectAtStart = !options.connectAtStart;
        return options;
    case AlwaysOnTopCommand:
        options.alwaysOnTop = !options.alwaysOnTop;
        return options;
    case TypeNothingCommand:
        options.typeCode.reset();
        return options;
    case TypeEnterCommand:
        options.typeEnter = !options.typeEnter;
        return options;
    case LogReadsCommand:
        options.logReads = !options.logReads;
        return options;
    default:
        break;
    }
    for (const CodeForm form : AllCodeForms) {
        if (command == FormCommand(form)) {
            options.typeCode = form;
            return options;
        }
    }
    return std::nullopt;
}
