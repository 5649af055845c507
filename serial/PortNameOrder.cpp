/*
 * Compares two names in step, a run of digits against a run of digits and otherwise character by
 * character. Sorting uses that order with a byte-wise tie-break, which also puts repeats side by
 * side for removal.
 */
#include "serial/PortNameOrder.h"

#include <algorithm>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Folds to upper case, so '_' sorts after the letters; bytes outside a to z pass unchanged.
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// -1, 0 or 1 as `a` sorts before, with or after `b`, reading digits as numbers.
int CompareNaturally(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::size_t startA = i;
            const std::size_t startB = j;
            while (i < a.size() && IsDigit(a[i]))
                ++i;
            while (j < b.size() && IsDigit(b[j]))
                ++j;
            std::string_view numberA = a.substr(startA, i - startA);
            std::string_view numberB = b.substr(startB, j - startB);
            // Without leading zeros, the longer number is the larger; equal lengths compare as text.
            numberA.remove_prefix(std::min(numberA.find_first_not_of('0'), numberA.size()));
            // A run of zeros has no other digit, so the clamp leaves it empty: "0" and "00"
            // compare equal.
            numberB.remove_prefix(std::min(numberB.find_first_not_of('0'), numberB.size()));
            // No run is converted to an integer, so its length cannot overflow one. For COM2 and
            // COM10, 1 digit against 2 decides.
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size() ? -1 : 1;
            if (const int order = numberA.compare(numberB); order != 0)
                return order < 0 ? -1 : 1;
            continue;
        }
        const char foldedA = FoldAscii(a[i]);
        const char foldedB = FoldAscii(b[j]);
        if (foldedA != foldedB)
            return static_cast<unsigned char>(foldedA) < static_cast<unsigned char>(foldedB) ? -1 : 1;
        ++i;
        ++j;
    }
    // One name is used up, so the one with something left sorts later: COM before COM1.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

}  // namespace

bool NaturallyBefore(std::string_view a, std::string_view b)
{
    const int order = CompareNaturally(a, b);
    // COM1 and com1 tie above, and the bytes then put COM1 first. Only identical names are equal,
    // so SortNaturally drops exact repeats alone.
    return order != 0 ? order < 0 : a < b;
}

void SortNaturally(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end(), NaturallyBefore);
    names.erase(std::unique(names.begin(), names.end()), names.end());
}
