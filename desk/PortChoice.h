#pragma once

// What "Konfiguracja" offers and what its OK takes, the same in either window, which only draws it:
// the name offered and the text its field shows for it, the ports listed (the last good list when
// listing fails), and the name OK puts in use.

#include "platform/Result.h"
#include "serial/SerialPortList.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class PortChoice {
public:
    // The ports to offer, in order; fails when they cannot be listed.
    using ListPorts = std::function<Result<std::vector<ListedPort>>()>;

    // The system's ports (ListPortsToOffer) unless told otherwise.
    explicit PortChoice(ListPorts listPorts = {});

    // Where the ports are listed from now on; the last list stays until then.
    void ListPortsWith(ListPorts listPorts) { listPorts_ = std::move(listPorts); }

    // The dialog opens offering `portName`. The ports are listed again, as an adapter may have been
    // plugged in since; when they cannot be, the last list stays.
    void Offer(std::string portName);

    // The field's text for the name offered: the name, with each byte that is not UTF-8 shown as
    // U+FFFD (a name written in another code page).
    const std::string& OfferedText() const noexcept { return offeredText_; }

    const std::vector<ListedPort>& Ports() const noexcept { return ports_; }

    // What the field's tooltip says while it holds `fieldText`: that the name has bytes it cannot
    // show, and keeps them, while it is left as offered; empty otherwise.
    std::string FieldNote(std::string_view fieldText) const;

    // The name OK puts in use with `fieldText` in the field: the name offered, byte for byte, when
    // the text is left as offered, whatever bytes its text could not show.
    std::string Chosen(std::string_view fieldText) const;

private:
    ListPorts listPorts_;
    std::string offeredName_;
    std::string offeredText_;
    std::vector<ListedPort> ports_;
};
