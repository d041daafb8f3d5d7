// The sound files. Included only by the file of each program that
// instantiates them.
#pragma once

#include "game/common/pushed_far.h"
#include "game/common/sound/snd_core.h"
#include "game/common/sound/snd_files.h"

namespace snd_files_detail {

constexpr uint16_t START_WORD_ALT_FILES = 0x473A, NO_DRIVER_VOICES = 5, MIDI_VOICES = 16;
constexpr uint16_t RESULT_RUNNING = 0, RESULT_FAILED = 2, SYSEX_LENGTH = 4;
constexpr uint8_t MASTER_VOLUME = 100, FULL_VOLUME = 127;
constexpr uint8_t BACKSLASH = '\\', COLON = ':';

// Each byte's compare and jump, the terminating zero's too (the jump back
// only past a byte that is not zero).
inline uint16_t text_length(const auto& R, uint16_t s) {
    uint16_t n = 0;
    for (;;) {
        R.block(2);
        if (R.ds_byte(uint16_t(s + n)) == 0) break;
        n = uint16_t(n + 1);
        R.poll();
    }
    return n;
}

// Copies a text's bytes, its zero included, to `at` (both in the data
// segment; the jump back only past a byte that is not zero: the zero's
// pass ends it).
inline void copy_bytes(const auto& R, uint16_t at, uint16_t from) {
    for (;;) {
        R.block(3);
        const uint8_t b = R.ds_byte(from);
        R.set_ds_byte(at, b);
        if (b == 0) break;
        from = uint16_t(from + 1), at = uint16_t(at + 1);
        R.poll();
    }
}

// Copies a text over the one at `to`: the two texts' offsets loaded, the
// bytes copied.
inline void copy_text(const auto& R, uint16_t to, uint16_t from) {
    R.block(2);
    copy_bytes(R, to, from);
}

// Appends a text to the one at `to`: the two texts' offsets loaded, the end
// of the first found, the bytes copied.
inline void append(const auto& R, uint16_t to, uint16_t from) {
    R.block(2);
    copy_bytes(R, uint16_t(to + text_length(R, to)), from);
}

// The offset of the last backslash in a text, or 0 for none.
inline uint16_t last_backslash(const auto& R, uint16_t s) {
    uint16_t found = 0;
    for (uint16_t p = s;; p = uint16_t(p + 1)) {
        R.block(3);
        uint8_t b = R.ds_byte(p);
        if (b == BACKSLASH) found = p;
        if (b == 0) break;
        R.poll();
    }
    return found;
}

// The last backslash of a text, or 0: through the run-time library's
// strrchr, two far calls, in the program whose table has it; the others
// search in line. The name buffer's offset is a constant (MOV and PUSH),
// the name an argument word (PUSH [BP+6]).
template <class P>
uint16_t backslash_of(const Here<P>& R, uint16_t s, bool constant_text) {
    if constexpr (requires { P::Rid::rtl_strrchr; }) {
        // The backslash's code MOV and PUSH, the text pushed, the far call.
        R.block(constant_text ? 5 : 4);
        R.call_far(P::Rid::rtl_strrchr, s, uint16_t(BACKSLASH));
        R.block(1);  // ADD SP
        return cpu_regs.AX;
    } else {
        return last_backslash(R, s);
    }
}

// The second entry of a loader: the first extension while the alternative
// files are asked for, then the second; a stop when the files are required.
// The result r lives in the frame at [BP-4] (offset) and [BP-2] (segment),
// stored after each load. The two loaders with a first extension clear it
// first, test the flag (CMP byte, JZ), test r before the second load and
// again from the frame after it (129 bytes and a pad). The two with one
// extension test the load's DX:AX as it comes back (OR AX,DX); the second
// data file's loader clears r first (80 bytes), the sample loader does not
// (72).
enum class LoaderForm : uint8_t { TwoExtensions, ClearedFirst, LoadedOnly };

template <class P>
void load_sound_file(const Here<P>& R, LoaderForm form, uint16_t alt_ext, uint16_t ext, uint16_t msg) {
    constexpr int R_OFF = -4;
    // PUSH BP, MOV BP,SP, SUB SP,4; then XOR AX,AX and the two words' MOVs.
    R.enter(4);
    const bool cleared = form != LoaderForm::LoadedOnly;
    R.block(cleared ? 6 : 3);
    if (cleared) R.set_local_dword(R_OFF, 0);
    // Each load: the destination's two words pushed (PUSH [BP+0Ah], PUSH
    // [BP+8]), the driver letters' and the extension's offsets each MOV and
    // PUSH, the name pushed (PUSH [BP+6]), PUSH CS and the near call (the
    // data file's load is in this segment); after it ADD SP and the
    // result's two words into the frame.
    auto load = [&](uint16_t e) {
        R.block(9);
        const Far dest = pushed_local_far(R, 8);
        const uint16_t name = R.arg(0);
        R.call_far(P::Rid::snd_load_data_file, name, e, P::ds::snd_driver_letters, dest);
        R.block(3);
        R.set_local_far(R_OFF, dx_ax_far());
    };
    bool found;
    if (form == LoaderForm::TwoExtensions) {
        R.block(2);  // CMP byte [flag],0; JZ
        if (R.ds_byte(P::ds::snd_alt_files) != 0) load(alt_ext);
        R.block(3);  // MOV AX,[BP-4]; OR AX,[BP-2]; JNZ
        if (is_null(R.local_far(R_OFF))) load(ext);
        R.block(3);  // the same test of r from the frame
        found = !is_null(R.local_far(R_OFF));
    } else {
        load(ext);
        R.block(2);  // OR AX,DX; JNZ: the load's result as it came back
        found = !is_null(dx_ax_far());
    }
    if (!found) {
        R.block(2);  // the need's word compared, JZ
        if (R.ds_word(P::ds::snd_files_required) != 0) {
            R.block(4);  // the name pushed, the message's offset MOV and PUSH, the far call
            R.call_far(P::Rid::sys_fatal_error, msg, R.arg(0));
            R.block(1);  // ADD SP
        }
    }
    R.block(5);  // the result's two words into DX:AX, MOV SP,BP; POP BP; RETF
    snd::set_far_result(R.local_far(R_OFF));
    R.leave_ret_far();
}

// The first entry of a loader: the second with the destination 0:0.
// Eleven instructions, 19 bytes and a pad to the second entry: PUSH BP;
// MOV BP,SP; XOR AX,AX; PUSH AX; PUSH AX; PUSH word [BP+6]; PUSH CS and the
// near call, which returns 0Eh bytes in; ADD SP,6; POP BP; RETF.
template <class P>
void load_new_block(const Here<P>& R, typename P::Rid second) {
    const Ip loaded{uint16_t(R.entry + 0x0E)};
    R.enter(0);
    R.block(8);
    R.call_far(loaded, second, R.arg(0), Far{0, 0});
    R.block(3, loaded);
    R.leave_ret_far();
}

}  // namespace snd_files_detail

// (name, extension, prefix): AX = the name buffer holding the name's
// directory, the prefix, the base name and (unless the name has one) the
// separator text and the extension.
template <class P>
void snd_build_file_name() {
    using namespace snd_files_detail;
    Here<P> R{P::Rid::snd_build_file_name};
    R.enter(0);
    R.push_regs(Reg::DI, Reg::SI);
    R.block(10);
    // Each text's word is taken from the frame where its step uses it: the
    // name for the copy, for the backslash's search and (with none) as the
    // base; the prefix for its append; the extension only when one is
    // appended.
    constexpr int NAME = 0, EXT = 1, PREFIX = 2;
    const uint16_t buf = P::ds::snd_name_buffer;
    copy_text(R, buf, R.arg(NAME));
    uint16_t dir_end = backslash_of(R, buf, true);
    // The result's OR and jump, then the zero's store (through BX after
    // the backslash).
    R.block(dir_end != 0 ? 4 : 3);
    R.set_ds_byte(dir_end != 0 ? uint16_t(dir_end + 1) : buf, 0);
    append(R, buf, R.arg(PREFIX));
    uint16_t base = backslash_of(R, R.arg(NAME), false);
    R.block(3);  // the result's OR and jump, the base's INC or the name's load
    const uint16_t base_text = base != 0 ? uint16_t(base + 1) : R.arg(NAME);
    append(R, buf, base_text);
    R.block(1);  // the buffer's offset for the length
    uint16_t len = text_length(R, buf);
    R.block(4);
    if (!(len > 4 && R.ds_byte(uint16_t(buf + len - 4)) == '.')) {
        append(R, buf, P::ds::snd_ext_separator);
        append(R, buf, R.arg(EXT));
    }
    cpu_regs.AX = buf;
    cpu_regs.ES = cpu_regs.DS;
    R.block(5);  // the buffer's offset into AX; POP SI, POP DI, POP BP, RETF
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}

// (name, destination): DX:AX = the file read whole to the destination, or
// into a new block for 0:0; 0:0 when it cannot be read. Its 44 bytes to the
// next entry hold frame; MOV AX,[BP+8]; OR AX,[BP+10]; JZ; the three words
// pushed and the far call (returning 19h bytes in); ADD SP,6 and the JMP
// past the other load; the 0:0 path, 1Eh in where the JZ lands: the name
// pushed and its far call (returning 26h in); ADD SP,2; then, 29h in where the JMP lands, POP BP;
// RETF, and a pad. (A second POP BP; RETF in the JMP's place takes the
// same bytes and puts both returns at the same offsets.)
template <class P>
void snd_load_raw_data() {
    Here<P> R{P::Rid::snd_load_raw_data};
    const Ip read_to{uint16_t(R.entry + 0x19)}, new_block{uint16_t(R.entry + 0x1E)}, read_new{uint16_t(R.entry + 0x26)},
        out{uint16_t(R.entry + 0x29)};
    R.enter(0);
    R.block(5);
    Far dest = R.arg_far(1);
    if (!is_null(dest)) {
        R.block(4);  // the destination's two words and the name pushed; CALL
        R.call_far(read_to, P::Rid::sys_load_file_at2, R.arg(0), dest);
        R.block(2, read_to);  // ADD SP,6; the JMP past the new block's load
    } else {
        R.block(2, new_block);  // where the JZ lands: the name pushed; CALL
        R.call_far(read_new, P::Rid::res_load_raw2, R.arg(0));
        R.block(1, read_new);  // ADD SP,2
    }
    R.block(2, out);  // POP BP; RETF
    R.leave_ret_far();
}

// (name, extension, prefix, destination): DX:AX = the first of seven names
// that loads, unpacked or packed, or 0:0.
template <class P>
void snd_load_data_file() {
    using namespace snd_files_detail;
    Here<P> R{P::Rid::snd_load_data_file};
    R.enter(4);
    R.block(6);
    constexpr int NAME = 0, EXT = 1, PREFIX = 2, DEST = 3;
    const uint16_t packed = R.local_addr(-4);
    // The destination's two words pushed from the frame, segment first.
    auto dest = [&] { return pushed_arg_far(R, DEST); };
    // The name built, its words pushed last first: the prefix (the caller's
    // word from the frame, or a constant), the extension (the caller's, or
    // the packed one's address), the name from the frame.
    auto build = [&](bool frame_prefix, uint16_t pre, bool frame_ext) {
        if (frame_prefix) pre = R.arg(PREFIX);
        const uint16_t ext = frame_ext ? R.arg(EXT) : packed;
        R.call_far(P::Rid::snd_build_file_name, R.arg(NAME), ext, pre);
    };
    // Each try: the name built (the prefix, the extension or the local
    // one's address, and the name pushed, PUSH CS and the call), ADD SP,
    // the load's words pushed and its far call, then ADD SP and the result
    // tested.
    auto unpacked = [&](bool frame_prefix, uint16_t pre) {
        R.block(6);
        build(frame_prefix, pre, true);
        // ADD SP, the destination's two words and the name pushed, PUSH CS
        // and the call (the raw loader is in this segment).
        R.block(6);
        const uint16_t built = cpu_regs.AX;
        R.call_far(P::Rid::snd_load_raw_data, built, dest());
        R.block(4);  // ADD SP, the result's two words tested, the jump
        return dx_ax_far();
    };
    // A packed try: the prefix pushed (the caller's word, or a constant's
    // MOV and PUSH), the packed extension's LEA and PUSH, the name pushed,
    // PUSH CS and the call.
    auto packed_try = [&](bool frame_prefix, uint16_t pre) {
        R.block(frame_prefix ? 6 : 7);
        build(frame_prefix, pre, false);
        R.block(3);  // ADD SP, the name pushed, the far call
        R.call_far(P::Rid::res_load_packed_req, cpu_regs.AX);
        R.block(4);  // ADD SP, the result's two words tested, the jump
        return dx_ax_far();
    };
    Far r = unpacked(true, 0);
    if (is_null(r)) {
        R.block(6);
        R.set_local_byte(-4, 'P');
        const uint16_t ext = R.arg(EXT);
        R.set_local_byte(-3, R.ds_byte(ext));
        R.set_local_byte(-2, R.ds_byte(uint16_t(ext + 1)));
        R.set_local_byte(-1, 0);
        r = packed_try(true, 0);
    }
    if (is_null(r)) r = unpacked(false, P::ds::snd_prefix_3);
    if (is_null(r)) r = packed_try(false, P::ds::snd_prefix_4);
    if (is_null(r)) r = unpacked(false, P::ds::snd_prefix_5);
    if (is_null(r)) r = packed_try(false, P::ds::snd_prefix_6);
    if (is_null(r)) {
        R.block(5);  // the destination's two words and the name pushed, PUSH CS and the call
        const Far to = dest();
        R.call_far(P::Rid::snd_load_raw_data, R.arg(NAME), to);
        R.block(1);  // ADD SP
        r = dx_ax_far();
    }
    R.block(3);  // MOV SP,BP; POP BP; RETF
    snd::set_far_result(r);
    R.leave_ret_far();
}

template <class P>
void snd_load_song_archive() {
    Here<P> R{P::Rid::snd_load_song_archive};
    snd_files_detail::load_new_block(R, P::Rid::snd_load_song_archive_at);
}
template <class P>
void snd_load_song_archive_at() {
    Here<P> R{P::Rid::snd_load_song_archive_at};
    snd_files_detail::load_sound_file(R, snd_files_detail::LoaderForm::TwoExtensions, P::ds::snd_song_ext_alt, P::ds::snd_song_ext, P::ds::snd_song_msg);
}
template <class P>
void snd_load_data_2() {
    Here<P> R{P::Rid::snd_load_data_2};
    snd_files_detail::load_new_block(R, P::Rid::snd_load_data_2_at);
}
template <class P>
void snd_load_data_2_at() {
    Here<P> R{P::Rid::snd_load_data_2_at};
    snd_files_detail::load_sound_file(R, snd_files_detail::LoaderForm::ClearedFirst, 0, P::ds::snd_data2_ext, P::ds::snd_data2_msg);
}
template <class P>
void snd_load_bank() {
    Here<P> R{P::Rid::snd_load_bank};
    snd_files_detail::load_new_block(R, P::Rid::snd_load_bank_at);
}
template <class P>
void snd_load_bank_at() {
    Here<P> R{P::Rid::snd_load_bank_at};
    snd_files_detail::load_sound_file(R, snd_files_detail::LoaderForm::TwoExtensions, P::ds::snd_bank_ext_alt, P::ds::snd_bank_ext, P::ds::snd_bank_msg);
}
template <class P>
void snd_load_samples() {
    Here<P> R{P::Rid::snd_load_samples};
    snd_files_detail::load_new_block(R, P::Rid::snd_load_samples_at);
}
template <class P>
void snd_load_samples_at() {
    Here<P> R{P::Rid::snd_load_samples_at};
    snd_files_detail::load_sound_file(R, snd_files_detail::LoaderForm::LoadedOnly, 0, P::ds::snd_samples_ext, P::ds::snd_samples_msg);
}

// (name or 0, unused, start word): AX = 0 with a driver (or the null
// driver) running, 2 when none could be started. The frame holds the base
// name's index, the built name, the MIDI data's block and the far address
// of the slot being called (slot 0 is called through the driver pointer).
template <class P>
void snd_load_driver() {
    using namespace snd;
    using namespace snd_files_detail;
    constexpr int BASE = -2, BUILT = -4, DATA = -8, SLOT = -12;
    Here<P> R{P::Rid::snd_load_driver};
    R.enter(12);
    R.push_regs(Reg::DI, Reg::SI);
    R.block(8);
    auto result = [&](uint16_t v) {
        R.block(6);  // the result into AX; POP SI, POP DI, MOV SP,BP, POP BP, RETF
        cpu_regs.AX = v;
        R.pop_regs(Reg::SI, Reg::DI);
        R.leave_ret_far();
    };
    if (R.arg(2) == START_WORD_ALT_FILES) R.set_ds_byte(P::ds::snd_alt_files, 1);
    Far drv = R.ds_far(P::ds::snd_driver_ptr);
    // The pointer's MOV, OR and JZ; past a pointer not 0:0 the null driver's
    // offset compared and jumped on, then its segment where the offset is it.
    R.block(3);
    if (!is_null(drv)) R.block(drv.off == P::cs::null_driver.off ? 4 : 2);
    if (is_null(drv) || drv == P::cs::null_driver) {
        R.block(5);  // the handler's segment and offset each MOV and PUSH, the far call
        R.call_far(P::Rid::sys_add_exit_handler, R.far_to(P::Rid::snd_unload_driver));
        R.block(2);  // ADD SP, the jump over the unload
    } else {
        R.block(2);  // PUSH CS and the call
        R.call_far(P::Rid::snd_unload_driver);
    }
    R.block(4 + 2);  // the four stores; the name's CMP and jump
    R.set_ds_far(P::ds::snd_driver_ptr, P::cs::null_driver);
    R.set_ds_byte(P::ds::snd_music_volume, FULL_VOLUME);
    R.set_ds_byte(P::ds::snd_effects_volume, FULL_VOLUME);
    if (R.arg(0) == 0) {  // CMP [BP+6],0
        R.block(4 + 1);  // the four stores and the JMP past the driver file's load
        // No driver file: the letters of the speaker driver's file (SPK7).
        R.set_ds_byte(P::ds::snd_driver_letters, 's');
        R.set_ds_byte(uint16_t(P::ds::snd_driver_letters + 1), 'p');
        R.set_ds_byte(uint16_t(P::ds::snd_driver_letters + 2), 0);
        R.set_ds_byte(P::ds::snd_voice_count, NO_DRIVER_VOICES);
    } else {
        const uint16_t name = R.arg(0);  // the name's pointer loaded for its scan
        uint16_t n = text_length(R, name), p = 0;
        bool found = false;
        // The length kept as the index and tested: an empty name examines
        // no position.
        R.block(2);
        // Each position: its byte loaded, the backslash's CMP and JZ, the
        // colon's CMP and JZ; past both the index stepped down and tested,
        // back only while a position follows.
        for (uint16_t i = n; i >= 1; i--) {
            uint8_t b = R.ds_byte(uint16_t(name + i));
            if (b == BACKSLASH || b == COLON) {
                R.block(b == BACKSLASH ? 3 : 5);
                p = i;
                found = true;
                break;
            }
            R.block(5 + 2);
            if (i > 1) R.poll();
        }
        const uint16_t base_index = found ? uint16_t(p + 1) : uint16_t(0);
        // The base's index kept (past the separator LEA, MOV and the JMP over
        // the other way's MOV of 0); its address, the two letters' loads and
        // stores and the zero.
        R.block((found ? 3 : 1) + 7);
        R.set_local(BASE, base_index);
        uint16_t base = uint16_t(name + base_index);
        R.set_ds_byte(P::ds::snd_driver_letters, R.ds_byte(base));
        R.set_ds_byte(uint16_t(P::ds::snd_driver_letters + 1), R.ds_byte(uint16_t(base + 1)));
        R.set_ds_byte(uint16_t(P::ds::snd_driver_letters + 2), 0);
        R.block(6);  // the prefix and the extension (MOV, PUSH each), the name pushed, CALL
        R.call_far(P::Rid::snd_build_file_name, R.arg(0), P::ds::snd_driver_ext, P::ds::snd_driver_prefix);
        uint16_t built = cpu_regs.AX;
        R.block(4);  // ADD SP, the name kept in the frame and pushed, the far call
        R.set_local(BUILT, built);
        R.call_far(P::Rid::res_load_raw2, built);
        R.set_ds_far(P::ds::snd_driver_ptr, dx_ax_far());
        R.block(5);  // ADD SP, the pointer's two stores, OR and the jump
        if (is_null(dx_ax_far())) {
            R.block(2);  // the need's word compared, the jump
            if (R.ds_word(P::ds::snd_files_required) != 0) {
                R.block(4);  // the name pushed, the message's offset MOV and PUSH, the far call
                R.call_far(P::Rid::sys_fatal_error, P::ds::snd_driver_error_msg, R.local(BUILT));
                R.block(1);  // ADD SP
            }
            return result(RESULT_FAILED);
        }
        R.block(1);  // the CALL (the slot's address as slot_address reads it)
        call_slot<P>(R, SLOT_INIT);
        R.block(1);  // the voice count's store
        R.set_ds_byte(P::ds::snd_voice_count, uint8_t(cpu_regs.AX));
    }
    // The count against 0, then against FFh: a compare and its jump to the
    // failure each, then the CMP with 7Fh and its jump. Each compares the
    // byte in memory: no load comes before them, and the way without a
    // driver file joins here from immediate stores.
    R.block(2);
    if (R.ds_byte(P::ds::snd_voice_count) == 0) return result(RESULT_FAILED);
    R.block(2);
    if (R.ds_byte(P::ds::snd_voice_count) == 0xFF) return result(RESULT_FAILED);
    R.block(2);
    if (R.ds_byte(P::ds::snd_voice_count) > 0x7F) {
        R.block(3);  // the three stores
        R.set_ds_byte(P::ds::snd_voice_count, MIDI_VOICES);
        R.set_ds_byte(P::ds::snd_midi_driver, 1);
        R.set_ds_byte(P::ds::snd_alt_files, 0);
    }
    R.block(2);  // PUSH CS and the call
    R.call_far(P::Rid::snd_reset_voices);
    R.block(5);  // the callback's segment and offset each MOV and PUSH, the far call
    R.call_far(P::Rid::timer_add_callback, R.far_to(P::Rid::seq_timer_tick));
    R.block(1);  // ADD SP
    R.block(2);  // the flag's CMP and jump
    if (R.ds_byte(P::ds::snd_midi_driver) != 0) {
        R.block(3);  // the name's MOV and PUSH, the far call
        R.call_far(P::Rid::res_load_raw2, P::ds::snd_midi_data_name);
        Far data = dx_ax_far();
        R.set_local_far(DATA, data);
        R.block(5);  // ADD SP, the block's two words kept, OR and the jump
        if (!is_null(data)) {
            // Each slot's CALL charged before it, with the slot's address
            // kept in the frame (call_kept_slot) and its arguments pushed.
            R.block(2 + 1);  // the block's two words pushed, the CALL
            snd::call_kept_slot<P>(R, SLOT, SLOT_UPLOAD_DATA, data);
            R.block(4);  // ADD SP, the two words pushed again, the far call
            R.call_far(P::Rid::mem_free, data);
            R.block(7 + 1);  // ADD SP, the volume's store, the length and the block's address pushed; the CALL
            R.set_ds_byte(P::ds::snd_master_volume, MASTER_VOLUME);
            snd::call_kept_slot<P>(R, SLOT, SLOT_SEND_SYSEX, SYSEX_LENGTH, Far{P::ds::snd_sysex_block, cpu_regs.DS});
            R.block(1);  // ADD SP
        }
    }
    R.block(4);
    R.set_ds_byte(P::ds::snd_paused, 0);
    R.set_ds_byte(P::ds::snd_music_on, 1);
    R.set_ds_byte(P::ds::snd_music_playing, 0);
    R.set_ds_byte(P::ds::snd_effects_on, 1);
    result(RESULT_RUNNING);
}

// The exit handler: a loaded driver silenced, shut down and freed. Its
// frame's four bytes keep the far address of each slot it calls.
template <class P>
void snd_unload_driver() {
    using namespace snd;
    using namespace snd_files_detail;
    constexpr int SLOT = -4;
    Here<P> R{P::Rid::snd_unload_driver};
    R.enter(4);
    R.block(4 + 3);  // with PUSH BP; MOV BP,SP; SUB SP,4
    R.set_ds_word(P::ds::snd_busy, 1);
    // The pointer's two words ORed (MOV AX,[p]; OR AX,[p+2]); past a
    // pointer not 0:0 the null driver's offset compared in memory and
    // jumped on, then its segment where the offset is it.
    const uint16_t off = R.ds_word(P::ds::snd_driver_ptr);
    bool loaded = (off | R.ds_word(uint16_t(P::ds::snd_driver_ptr + 2))) != 0;
    if (loaded) {
        R.block(2);
        if (R.ds_word(P::ds::snd_driver_ptr) == P::cs::null_driver.off) {
            R.block(2);
            loaded = R.ds_word(uint16_t(P::ds::snd_driver_ptr + 2)) != P::cs::null_driver.seg;
        }
    }
    if (loaded) {
        R.block(5);  // the callback's segment and offset each MOV and PUSH, the far call
        R.call_far(P::Rid::timer_remove_callback, R.far_to(P::Rid::seq_timer_tick));
        R.block(5);  // ADD SP, the two stores, the flag's CMP and jump
        R.set_ds_byte(P::ds::snd_music_on, 0);
        R.set_ds_byte(P::ds::snd_effects_on, 0);
        // Each slot's CALL charged before it, after the slot's address.
        if (R.ds_byte(P::ds::snd_midi_driver) != 0) {
            R.block(6 + 1);  // the volume's store, the length and the block's address pushed; the CALL
            R.set_ds_byte(P::ds::snd_master_volume, MASTER_VOLUME);
            call_kept_slot<P>(R, SLOT, SLOT_SEND_SYSEX, SYSEX_LENGTH, Far{P::ds::snd_sysex_block, cpu_regs.DS});
            R.block(1);  // ADD SP
        }
        R.block(1);  // the CALL
        call_kept_slot<P>(R, SLOT, SLOT_SILENCE);
        R.block(1);  // the CALL
        call_kept_slot<P>(R, SLOT, SLOT_SHUTDOWN);
        R.block(3);  // the driver's two words pushed, the far call
        R.call_far(P::Rid::mem_free, pushed_ds_far(R, P::ds::snd_driver_ptr));
        R.block(5);  // ADD SP, the four stores
        R.set_ds_far(P::ds::snd_driver_ptr, Far{0, 0});
        R.set_ds_byte(P::ds::snd_midi_driver, 0);
        R.set_ds_byte(P::ds::snd_alt_files, 0);
    }
    R.block(2 + 2);  // the store, MOV SP,BP; POP BP, RETF
    R.set_ds_word(P::ds::snd_busy, 0);
    R.leave_ret_far();
}

// Every channel reset without a stream, every voice silenced and freed.
template <class P>
void snd_reset_voices() {
    using namespace snd;
    constexpr int SLOT = -4;  // the frame's four bytes: the slots' address
    Here<P> R{P::Rid::snd_reset_voices};
    R.enter(4);
    R.push_regs(Reg::DI, Reg::SI);
    R.block(6 + 1);  // with the SUB SP,4
    R.set_ds_word(P::ds::snd_busy, 1);
    R.block(16);  // the seven constant words (MOV or XOR, PUSH each), PUSH CS, CALL
    R.call_far(P::Rid::snd_set_channel_stream, uint16_t(0), uint16_t(CHANNEL_COUNT - 1), Far{0, 0}, uint16_t(0),
               uint16_t(127), uint16_t(0));
    R.block(4);  // ADD SP; the index cleared; the count's test for 0 and its jump
    each_voice<P>(R, 0, [&](uint16_t i) {
        uint16_t V = voice<P>(i);
        keep_slot<P>(R, SLOT, SLOT_CHANNEL_NOTES_OFF);
        R.block(2);  // the index pushed, the CALL
        call_kept(R, SLOT, i);
        // ADD SP; the record's address, 46 times the index (MOV AX,2Eh,
        // MUL, MOV BX,AX); its six stores.
        R.block(1 + 3 + 6);
        R.set_ds_byte(uint16_t(V + V_STATE), 0);
        R.set_ds_byte(uint16_t(V + V_OWNER), 0xFF);
        R.set_ds_byte(uint16_t(V + V_PRIORITY), 0);
        R.set_ds_word(uint16_t(V + V_INSTR + 2), 0);
        R.set_ds_word(uint16_t(V + V_INSTR), 0);
        R.set_ds_byte(uint16_t(V + V_DRIVER_VOICE), 0xFF);
        // The index stepped; the count's byte read again and zero-extended,
        // the compare and the JB back: only while a record follows.
        R.block(5);
    });
    keep_slot<P>(R, SLOT, SLOT_RESET_CONTROLLERS);
    R.block(1);  // the CALL
    call_kept(R, SLOT);
    keep_slot<P>(R, SLOT, SLOT_SILENCE);
    R.block(1);  // the CALL
    call_kept(R, SLOT);
    R.block(6);  // the gate's store, the frame's end (POP SI, POP DI, MOV SP,BP, POP BP, RETF)
    R.set_ds_word(P::ds::snd_busy, 0);
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}
