#pragma once

// A dialog template (DLGTEMPLATEEX) written in memory, for the system's dialog manager to make a
// dialog from: the dialog's class, style and title, and its controls in their tab order, each
// with its class, text, style and id. Places and sizes are left at zero for the dialog to set in
// pixels when it starts.

#include <windows.h>

#include <cstddef>
#include <vector>

class DialogTemplate {
public:
    // `windowClass` is a class registered with DLGWINDOWEXTRA bytes whose procedure is
    // DefDlgProcW; nullptr for the system's dialog class.
    DialogTemplate(const wchar_t* windowClass, const wchar_t* title, DWORD style, DWORD exStyle = 0);

    // Adds a control after the ones already added: the dialog manager makes them in this order,
    // which is the order of Tab.
    void Add(const wchar_t* windowClass, const wchar_t* text, DWORD style, int id, DWORD exStyle = 0);

    // What DialogBoxIndirectParamW takes; valid until the next Add().
    const DLGTEMPLATE* Get() const noexcept { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void Word(WORD value) { words_.push_back(value); }
    void DoubleWord(DWORD value);
    void Text(const wchar_t* text);
    void AlignToDoubleWord();

    // In words, as everything in a template is; a std::vector's storage begins aligned for any
    // type, so the double-word alignment the template needs is counted from its start.
    std::vector<WORD> words_;
    std::size_t controlCountAt_ = 0;
};
