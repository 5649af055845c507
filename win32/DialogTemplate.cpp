#include "win32/DialogTemplate.h"

DialogTemplate::DialogTemplate(const wchar_t* windowClass, const wchar_t* title, DWORD style, DWORD exStyle)
{
    Word(1);        // dlgVer
    Word(0xFFFF);   // signature: the extended template
    DoubleWord(0);  // helpID
    DoubleWord(exStyle);
    DoubleWord(style);
    controlCountAt_ = words_.size();
    Word(0);  // cDlgItems, counted by Add()
    for (int i = 0; i < 4; ++i)
        Word(0);  // x, y, cx, cy
    Word(0);  // no menu
    if (windowClass != nullptr)
        Text(windowClass);
    else
        Word(0);
    Text(title);
    // Without DS_SETFONT there is no font here: the dialog sets its own, made for its dpi.
}

void DialogTemplate::Add(const wchar_t* windowClass, const wchar_t* text, DWORD style, int id, DWORD exStyle)
{
    AlignToDoubleWord();
    DoubleWord(0);  // helpID
    DoubleWord(exStyle);
    DoubleWord(style);
    for (int i = 0; i < 4; ++i)
        Word(0);  // x, y, cx, cy
    DoubleWord(static_cast<DWORD>(id));
    Text(windowClass);
    Text(text);
    Word(0);  // no creation data
    ++words_[controlCountAt_];
}

void DialogTemplate::DoubleWord(DWORD value)
{
    Word(LOWORD(value));
    Word(HIWORD(value));
}

void DialogTemplate::Text(const wchar_t* text)
{
    for (const wchar_t* c = text; *c != L'\0'; ++c)
        Word(static_cast<WORD>(*c));
    Word(0);
}

void DialogTemplate::AlignToDoubleWord()
{
    if (words_.size() % 2 != 0)
        Word(0);
}
