// The system's reason for a failed file operation, as the host's messages
// give it.
#pragma once

#include <string>

// The system's text for an error number, starting in lower case; a full
// disk is "the disk is full".
std::string host_error_text(int error);

// What is under a name where Jabwell would make a file of its own, from
// platform_folder_plain_error's answer, as a line says it after the name:
// "is a link", "is a folder", "is a file with other names (hard links)", "is
// not a plain file (a pipe, a socket or a device)"; "is there already" for a
// plain file, and for another error "cannot be examined (REASON)".
std::string host_in_the_way_text(int error);

// A text read from a file (or named by one) as a line shows it: printable
// ASCII as it is, every other byte (a control, DEL, any byte from 80h up)
// as \xNN, so no terminal takes it for a command.
std::string host_escaped_text(const std::string& text);
