#pragma once

#include <string>
#include <string_view>
#include <vector>

// The order people expect port names in: runs of digits compare as numbers (COM2 before COM10),
// letters without regard to ASCII case. Names that differ only in case or leading zeros still have
// an order, so that sorting is stable from one listing to the next.
bool NaturallyBefore(std::string_view a, std::string_view b);

// Sorts the names naturally and drops repeats.
void SortNaturally(std::vector<std::string>& names);
