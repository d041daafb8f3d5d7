#include "frontend/error_text.h"

#include <cerrno>
#include <cstring>
#include <string>

std::string host_error_text(int error) {
    if (error == ENOSPC) return "the disk is full";
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] < 'A' || text[1] > 'Z'))
        text[0] = char(text[0] - 'A' + 'a');
    return text;
}
