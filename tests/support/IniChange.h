#pragma once

// Whether saving a value into an INI file's text changed that one line and nothing else: shared by
// the profile tests and the profile fuzzer, so both hold the writer to the same promise.

#include <string>
#include <string_view>

// What a save was asked to write.
struct WrittenValue {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

// What is wrong with `after` as `before` with one line's value replaced, or with one or two lines
// inserted (the line before an insertion at the very end may gain a line ending), and nothing
// else; the byte-order mark stays first and the final Ctrl-Zs stay last. Empty when nothing is.
// Given what was written, the changed or inserted lines are held to it too: the section and key
// line as a save writes them, with the file's first line ending.
std::string WhatElseChanged(std::string_view before, std::string_view after,
                            const WrittenValue* written = nullptr);
