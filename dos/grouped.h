// A count as the messages give it: its thousands grouped by commas (1,474,560).
#pragma once

#include <cstdint>
#include <string>

inline std::string grouped_count(uint64_t n) {
    std::string digits = std::to_string(n), text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}
