#include "desk/PortFailureText.h"

namespace {

// "sleep (PID 12)", "a (PID 12) i b (PID 13)", "a (PID 12), b (PID 13) i c (PID 14)".
std::string Names(const std::vector<PortHolder>& holders)
{
    std::string names;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        if (i > 0)
            names += i + 1 == holders.size() ? " i " : ", ";
        names += holders[i].program + " (PID " + std::to_string(holders[i].pid) + ")";
    }
    return names;
}

}  // namespace

std::string DescribePortFailure(const PortOpenFailure& failure)
{
    const std::string& path = failure.path;
    switch (failure.problem) {
    case PortOpenProblem::NoName:
        return "Nie podano nazwy portu";
    case PortOpenProblem::Missing:
        return "Urządzenie " + path + " nie istnieje";
    case PortOpenProblem::NoPermission:
        if (failure.group.empty())
            return "Brak uprawnień do " + path;
        return "Brak uprawnień do " + path + ": użytkownik nie należy do grupy " + failure.group;
    case PortOpenProblem::Busy:
        if (failure.holders.empty())
            return "Port " + path + " jest zajęty przez inny program";
        return "Port " + path + " jest zajęty przez " + (failure.holders.size() == 1 ? "program " : "programy ")
               + Names(failure.holders);
    case PortOpenProblem::NotASerialDevice:
        return path + " nie jest portem szeregowym";
    case PortOpenProblem::LineNotConfigured:
        return "Nie można ustawić parametrów linii (2400 bit/s, 8N1) portu " + path;
    case PortOpenProblem::OtherDevice:
        return path + " prowadzi teraz do innego urządzenia";
    case PortOpenProblem::Other:
        break;
    }
    return "Nie można otworzyć " + path + ": " + failure.systemText;
}
