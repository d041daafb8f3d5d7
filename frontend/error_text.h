// The system's reason for a failed file operation, as the host's messages
// give it.
#pragma once

#include <string>

// The system's text for an error number, starting in lower case; a full
// disk is "the disk is full".
std::string host_error_text(int error);
