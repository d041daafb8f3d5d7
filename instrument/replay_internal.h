// What the two halves of the verifier share beyond the public interface.
#pragma once

#include <cstdint>

#include "instrument/replay.h"

struct ReplaySource;
extern ReplaySource* replay_log;

// The record at a window index, reading more lines as needed; null at the
// end of the log.
TraceEvent* replay_record_at(uint64_t index);
bool replay_trace_active_at(uint64_t count);
// A log that cannot be read on (a damaged compressed log): a divergence that
// names the reason.
void replay_log_failed(const char* why);
[[noreturn]] void replay_out_of_memory(const char* what);
