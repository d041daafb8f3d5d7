// The MT-32 emulation library (libmt32emu), loaded at run time: our own
// declarations of the part of its C interface we use, the loader, the report
// handler we give it, and the search for a control ROM and a PCM ROM.
#pragma once

#include <cstdarg>
#include <cstdint>

extern "C" {

typedef struct mt32emu_data* mt32emu_context;

struct mt32emu_report_handler_i_v0;
union mt32emu_report_handler_i {
    const mt32emu_report_handler_i_v0* v0;
};

// Interface version 0 of the report handler: fifteen slots in this order.
struct mt32emu_report_handler_i_v0 {
    int (*getVersionID)(mt32emu_report_handler_i self);
    void (*printDebug)(void* instance, const char* fmt, va_list list);
    void (*onErrorControlROM)(void* instance);
    void (*onErrorPCMROM)(void* instance);
    void (*showLCDMessage)(void* instance, const char* message);
    void (*onMIDIMessagePlayed)(void* instance);
    uint8_t (*onMIDIQueueOverflow)(void* instance);
    void (*onMIDISystemRealtime)(void* instance, uint8_t system_realtime);
    void (*onDeviceReset)(void* instance);
    void (*onDeviceReconfig)(void* instance);
    void (*onNewReverbMode)(void* instance, uint8_t mode);
    void (*onNewReverbTime)(void* instance, uint8_t time);
    void (*onNewReverbLevel)(void* instance, uint8_t level);
    void (*onPolyStateChanged)(void* instance, uint8_t part_num);
    void (*onProgramChanged)(void* instance, uint8_t part_num, const char* sound_group_name,
                             const char* patch_name);
};

}  // extern "C"

// The library's functions we call; all set or all null.
struct Mt32Api {
    mt32emu_context (*create_context)(mt32emu_report_handler_i handler, void* instance);
    void (*free_context)(mt32emu_context context);
    int (*add_machine_rom_file)(mt32emu_context context, const char* machine_id, const char* filename);
    void (*set_stereo_output_samplerate)(mt32emu_context context, double samplerate);
    int (*open_synth)(mt32emu_context context);
    uint32_t (*convert_output_to_synth_timestamp)(mt32emu_context context, uint32_t output_timestamp);
    void (*parse_stream_at)(mt32emu_context context, const uint8_t* stream, uint32_t length,
                            uint32_t timestamp);
    void (*render_bit16s)(mt32emu_context context, int16_t* stream, uint32_t frames);
};

extern Mt32Api mt32_api;
extern mt32emu_context mt32_context;  // the open synth; null = none

// The library names tried in order on this platform.
extern const char* const MT32_LIBRARY_NAMES[];

// Loads the first library of the null-terminated list that has every function
// we need; true when one did (or one is loaded already).
bool mt32_load_library(const char* const* names);
void mt32_unload_library();

// The report handler given to every context we create.
extern const mt32emu_report_handler_i_v0 mt32_report_handler;

// The machine ids tried for each folder, most wanted first.
constexpr int MT32_MACHINE_COUNT = 12;
extern const char* const MT32_MACHINE_IDS[MT32_MACHINE_COUNT];

// Largest file offered to the library as a ROM.
constexpr uint64_t MT32_MAX_ROM_SIZE = 1u << 20;

// Searches the folders in order for a control ROM and a PCM ROM that open a
// synth; on success keeps it in mt32_context, prints which one and where, and
// answers true. Needs the library loaded.
bool mt32_open_from_folders(const char* const* folders, int32_t count);

// Frees the synth (when any).
void mt32_close();

// The last text shown on the MT-32's display (for the once-per-change rule).
void mt32_reset_display();
