/*
 * Turns error numbers and raw bytes into wording for one-line messages; the in-the-way text falls
 * back on the system's error text for codes it has no phrase for.
 */
#include "frontend/error_text.h"

#include <cerrno>
#include <cstring>
#include <string>

std::string host_error_text(int error) {
    if (error == ENOSPC) return "the disk is full";
    std::string text = std::strerror(error);
    // Two capitals at the start, as in an acronym, stay; "No such file" becomes "no such file".
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] < 'A' || text[1] > 'Z'))
        text[0] = char(text[0] - 'A' + 'a');
    return text;
}

std::string host_in_the_way_text(int error) {
    switch (error) {
    case 0: return "is there already";
    case ELOOP: return "is a link";
    case EISDIR: return "is a folder";
    case EMLINK: return "is a file with other names (hard links)";
    case EINVAL: return "is not a plain file (a pipe, a socket or a device)";
    default: return "cannot be examined (" + host_error_text(error) + ")";
    }
}

std::string host_escaped_text(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : text) {
        // Where char is signed, a byte from 80h up would be negative and index before the digits.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u <= 0x7E) {
            shown += c;
        } else {
            shown += "\\x";
            // High half first: 1Bh gives digits 1 and 11, so \x1B.
            shown += digits[u >> 4];
            shown += digits[u & 15];
        }
    }
    return shown;
}
