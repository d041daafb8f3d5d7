// The four game programs: their file names, data segments, start routines
// and far-call dispatchers. The row index is also the video card of the run.
#pragma once

#include <cstdint>

struct ProgramEntry {
    const char* file_name;
    uint16_t data_segment;
    void (*start_routine)();
    bool (*far_call_dispatcher)(uint16_t cs, uint16_t ip);
};

constexpr int PROGRAM_COUNT = 4;  // 0 MCGA/VGA, 1 EGA, 2 CGA, 3 Tandy

extern const ProgramEntry program_table[PROGRAM_COUNT];

// The row a run uses: the table's, unless a test put its own routines there.
ProgramEntry program_table_row(int row);

// Test seam: runs `start` and `dispatcher` in place of the row's routines
// until program_table_restore.
void program_table_override(int row, void (*start)(), bool (*dispatcher)(uint16_t cs, uint16_t ip));
void program_table_restore();
