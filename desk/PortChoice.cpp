/*
 * Keeps the offered port name beside its displayable text, so that text coming back unchanged from
 * the field stands for the original bytes.
 */
#include "desk/PortChoice.h"

#include "desk/Utf8.h"

#include <utility>

PortChoice::PortChoice(ListPorts listPorts)
    : listPorts_(listPorts ? std::move(listPorts) : ListPorts([] { return ListPortsToOffer(); }))
{
}

void PortChoice::Offer(std::string portName)
{
    // Made before the move below, which gives the name's contents away.
    offeredText_ = ShownAsUtf8(portName);
    offeredName_ = std::move(portName);
    if (Result<std::vector<ListedPort>> ports = listPorts_())
        ports_ = std::move(*ports);
}

std::string PortChoice::FieldNote(std::string_view fieldText) const
{
    if (fieldText != offeredText_ || offeredText_ == offeredName_)
        return {};
    return "Nazwa zawiera bajty, których nie można wyświetlić (nie jest tekstem UTF-8); pozostawiona bez "
           "zmian zostanie zachowana bajt w bajt.";
}

std::string PortChoice::Chosen(std::string_view fieldText) const
{
    // Text edited and then put back as offered also gives the original name.
    return fieldText == offeredText_ ? offeredName_ : std::string(fieldText);
}
