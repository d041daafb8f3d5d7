// The career files. Included only by the file of each program that
// instantiates them.
#pragma once

#include "game/common/career/career_files.h"
#include "game/common/career/career_playable.h"
#include "game/common/load_notes.h"
#include "game/common/pack_room.h"
#include "game/kit/save_replacing.h"
#include "game/common/career/career_held.h"
#include "game/kit/routine.h"
#include "game/common/pushed_far.h"

namespace career_files_detail {

constexpr uint16_t ENTRY = 208, PROFILE = 136, ENTRIES = 10, ROSTER = 50;
constexpr uint16_t DATA_BYTES = 2082, TABLE_BYTES = 2080, NEW_PARAGRAPHS = 131;
constexpr uint16_t ROSTER_BYTES = ROSTER * PROFILE, ROSTER_PARAGRAPHS = (ROSTER_BYTES + 15) / 16;
constexpr uint16_t BOUTS = 136, EARNINGS = 144;
constexpr uint16_t NAME_BUFFER = 24;  // a name's local text: 23 characters and its 0

inline Far entry_of(Far file, uint16_t k) { return Far{uint16_t(file.off + 2 + ENTRY * k), file.seg}; }
inline Far at(Far f, uint16_t d) { return Far{uint16_t(f.off + d), f.seg}; }

// The disk set's index doubled and its word loaded and pushed.
template <class P>
uint16_t disk_number(Here<P>& R) {
    R.block(3);
    return R.ds_word(uint16_t(P::ds::disk_table_a + 2 * R.ds_word(P::ds::disk_set_index)));
}

// A new block of 131 paragraphs (or those given), cleared.
template <class P>
Far alloc_cleared(Here<P>& R, uint16_t name, uint16_t paragraphs = NEW_PARAGRAPHS) {
    R.block(5);  // the paragraphs and the name pushed (MOV, PUSH each), CALL
    R.call_far(P::Rid::mem_alloc, name, paragraphs);
    R.block(3);  // ADD SP; DX:AX kept
    Far b = dx_ax_far();
    for (uint16_t i = 0; i < paragraphs * 16; i++) {
        R.block(1);
        R.set_byte_at(b.seg, uint16_t(b.off + i), 0);
        if ((i & 0xFF) == 0xFF) R.poll();
    }
    return b;
}

// A new block of 131 paragraphs as the memory manager gives it: nothing in
// it is set here.
template <class P>
Far alloc_new(Here<P>& R, uint16_t name) {
    R.block(5);  // the paragraphs and the name pushed (MOV, PUSH each), CALL
    R.call_far(P::Rid::mem_alloc, name, NEW_PARAGRAPHS);
    R.block(3);  // ADD SP; DX:AX kept
    return dx_ax_far();
}

template <class P>
void copy_far(Here<P>& R, Far to, Far from, uint16_t count) {
    for (uint16_t i = 0; i < count; i++) {
        R.block(1);
        R.set_byte_at(to.seg, uint16_t(to.off + i), R.byte_at(from.seg, uint16_t(from.off + i)));
        if ((i & 0x3F) == 0x3F) R.poll();
    }
}

// The disk prompt until the file is there, then the whole file: its block
// or 0:0. The DOS code takes a block of the file's size and then reads and
// writes the whole form in it (`whole` bytes, the records of a file of ten
// entries, the roster's fifty weights): a shorter file is copied into a
// cleared block of the form's size (`paragraphs`), the block it came in
// freed, so that nothing reaches past it. A name held in a pointer word
// (`name_word`) is pushed from that word at each call (PUSH [name]).
template <class P>
Far load_prompted(Here<P>& R, uint16_t name, uint16_t whole = 0, uint16_t paragraphs = NEW_PARAGRAPHS,
                  bool name_word = false) {
    const uint16_t disk = disk_number(R);
    R.block(3);  // the name pushed (MOV, PUSH, or PUSH from its word), CALL
    R.call_far(P::Rid::front_load_file_or_prompt, name_word ? R.ds_word(name) : name, disk);
    R.block(4);  // ADD SP; the name pushed, CALL
    if (name_word) name = R.ds_word(name);
    R.call_far(P::Rid::res_load_raw2, name);
    R.block(5);  // POP CX; DX:AX kept, tested, the jump
    Far b = dx_ax_far();
    if (is_null(b) || whole == 0) return b;
    const uint32_t at = cpu_linear(b.seg, b.off);
    const pack_room::Block held = pack_room::block_holding<P>(at);
    if (held.descriptor == 0 || held.end - at >= whole) return b;
    const Far form = alloc_cleared(R, name, paragraphs);
    copy_far(R, form, b, uint16_t(held.end - at));
    R.block(3);  // the block's two words pushed, CALL
    R.call_far(P::Rid::mem_free, b);
    R.block(1);  // ADD SP
    load_notes::loaded<P>(form, name);  // the form is the file's, its cleared tail included
    return form;
}

// `words` words moved from their lowest address up as one string move
// (REP MOVSW, one a repetition), no poll inside it, after `setup`
// instructions that load the two addresses and the count and keep DS
// round the move.
template <class P>
void move_words(Here<P>& R, Far to, Far from, uint16_t words, uint32_t setup) {
    R.block(setup);
    for (uint16_t i = 0; i < 2 * words; i += 2) {
        R.block(1);
        R.set_word_at(to.seg, uint16_t(to.off + i), R.word_at(from.seg, uint16_t(from.off + i)));
    }
}

// A whole entry, moved as its 104 words: the two entries' offsets (MOV
// AX,208; IMUL; each added to its base), the segments (PUSH DS; LDS SI;
// LES DI), MOV CX,104, the REP MOVSW and POP DS.
constexpr uint32_t ENTRY_MOVE_SETUP = 10;
template <class P>
void move_entry(Here<P>& R, Far to, Far from) {
    move_words(R, to, from, ENTRY / 2, ENTRY_MOVE_SETUP);
}

// Every roster boxer one the game can play (career_playable.h). Read
// without cycles: a sound roster loads as before.
template <class P>
bool roster_playable(Far roster) {
    for (uint16_t i = 0; i < ROSTER; i++)
        if (!career_playable::profile_playable<P>(Far{uint16_t(roster.off + PROFILE * i), roster.seg})) return false;
    return true;
}

}  // namespace career_files_detail

// (create): the career data file into career_buffer; a file without
// entries is not held, and with create a new empty one takes its place.
template <class P>
void career_load_data_file() {
    using namespace career_files_detail;
    Here<P> R{P::Rid::career_load_data_file};
    R.enter(0);
    R.block(2);  // PUSH BP, MOV BP,SP
    Far b = load_prompted(R, P::ds::career_data_name, DATA_BYTES);
    R.set_ds_far(P::ds::career_buffer, b);
    R.block(4);
    // A count above the file's ten entries counts as ten.
    if (!is_null(b) && R.byte_at(b.seg, b.off) > ENTRIES) R.set_byte_at(b.seg, b.off, uint8_t(ENTRIES));
    if (!is_null(b) && R.byte_at(b.seg, b.off) == 0) {
        R.block(3);  // the block's two words pushed, the call
        R.call_far(P::Rid::mem_free, b);
        R.block(3);  // ADD SP; the pointer's two words cleared
        b = Far{0, 0};
        R.set_ds_far(P::ds::career_buffer, b);
    }
    // CMP word [BP+6],0 and JE; with create, the pointer's two words
    // tested (MOV, OR) and the JNE.
    const bool create = R.arg(0) != 0;
    R.block(create ? 5 : 4);
    // A new file: only its count is set, the entries hold what the block held.
    if (create && !career_held(R)) {
        b = alloc_new(R, P::ds::career_data_name);
        R.set_ds_far(P::ds::career_buffer, b);
        R.block(4);  // the pointer stored; the count's 0 through ES
        R.set_byte_at(b.seg, b.off, 0);
    }
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}

// (write, release): the held file written whole, then its block released.
// Nothing is written while no file is held.
template <class P>
void career_save_data_file() {
    using namespace career_files_detail;
    Here<P> R{P::Rid::career_save_data_file};
    R.enter(0);
    R.block(4);  // PUSH BP, MOV BP,SP; CMP word [BP+6],0 and JE
    if (R.arg(0) != 0) {
        // The buffer is looked at only on the way that writes.
        const Far b = R.ds_far(P::ds::career_buffer);
        if (!is_null(b)) save_replacing(R, P::ds::career_data_name, b, DATA_BYTES);
    }
    R.block(2);
    if (R.arg(1) != 0) {
        const Far b = R.ds_far(P::ds::career_buffer);
        R.block(3);  // the block's two words tested (MOV, OR), the jump
        if (!is_null(b)) {
            R.block(3);  // its two words pushed, the call
            R.call_far(P::Rid::mem_free, b);
            R.block(1);  // ADD SP
        }
        R.block(2);
        R.set_ds_far(P::ds::career_buffer, Far{0, 0});
    }
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}

// (profile, entry): a side profile stored over an entry's first 136 bytes,
// the file written and released. Without a file holding entries it stops
// after the load.
template <class P>
void career_store_profile() {
    using namespace career_files_detail;
    Here<P> R{P::Rid::career_store_profile};
    R.enter(0);
    R.block(6);  // the frame, the argument pushed (MOV, PUSH), PUSH CS and the call
    R.call_far(P::Rid::career_load_data_file, uint16_t(0));
    R.block(4);
    if (!career_held(R)) {  // a file without entries: nothing to store or write
        R.block(2);
        return R.leave_ret_far();
    }
    // The profile goes over the entry as 68 word moves, upward, one string
    // move: the profile's address (MOV AX,136; IMUL; ADD) into SI, the
    // entry's (MOV AX,208; IMUL; LES DI; ADD DI,AX; ADD DI,2: the buffer's
    // two words read again), MOV CX,68, the REP MOVSW.
    const uint16_t from = uint16_t(P::ds::side_profile + PROFILE * R.arg(0));
    const uint16_t entry = R.arg(1);
    const Far to = entry_of(R.ds_far(P::ds::career_buffer), entry);
    move_words(R, to, Far{from, P::dgroup}, PROFILE / 2, 12);
    R.block(7);  // the two arguments pushed, PUSH CS and the call
    R.call_far(P::Rid::career_save_data_file, uint16_t(1), uint16_t(1));
    R.block(3);  // ADD SP, the frame's end
    R.leave_ret_far();
}

// The career entry of the selection entered into the records table by its
// earnings, its older entry there removed; AX the position, or -1.
template <class P>
void career_rewrite_file() {
    using namespace career_files_detail;
    Here<P> R{P::Rid::career_rewrite_file};
    // The copy of position 9, the two names compared, then the table's far
    // pointer: each use of the table loads it from the frame.
    R.enter(ENTRY + 2 * NAME_BUFFER + 4);
    const int L = -int(ENTRY), NAME_A = L - NAME_BUFFER, NAME_B = NAME_A - NAME_BUFFER, T = NAME_B - 4;
    const auto table = [&R, T] { return R.local_far(T); };
    int16_t result = -1;
    // PUSH BP, MOV BP,SP, SUB SP. The caller holds the career file: its
    // pointer is not tested, and one left at 0:0 reads the entry from low
    // memory, as the game reads it.
    R.block(3);
    const Far loaded = load_prompted(R, P::ds::career_table_name, TABLE_BYTES);
    R.set_local_far(T, loaded);
    // A new table: each position's bouts and earnings cleared, the earnings'
    // high word before the low; the rest holds what the block held.
    if (is_null(loaded)) {
        R.set_local_far(T, alloc_new(R, P::ds::career_table_name));
        R.block(2);  // the table's address (LES BX) and the count of positions
        const Far t = table();
        for (uint16_t k = 0; k < ENTRIES; k++) {
            if (k != 0) R.poll();  // the jump back
            for (uint16_t w : {BOUTS, uint16_t(EARNINGS + 2), EARNINGS}) {
                R.block(2);
                R.set_word_at(t.seg, uint16_t(t.off + ENTRY * k + w), 0);
            }
        }
    }
    R.block(6);  // the selection times 208 (MOV, IMUL), LES BX of the file, ADD BX,AX, ADD BX,2
    const uint16_t selection = R.ds_word(P::ds::career_selection);
    Far p = entry_of(R.ds_far(P::ds::career_buffer), selection);
    move_entry(R, Far{R.local_addr(L), cpu_regs.SS}, at(table(), ENTRY * 9));
    uint16_t i = 0;
    for (; i < ENTRIES; i++) {
        if (i != 0) R.poll();  // the jump back
        R.block(6);
        const Far t = table();
        // The high words compared signed; only when they are equal the low
        // words, unsigned (CMP, the jump).
        const auto listed_high = int16_t(R.word_at(t.seg, uint16_t(t.off + ENTRY * i + EARNINGS + 2)));
        const auto player_high = int16_t(R.word_at(p.seg, uint16_t(p.off + EARNINGS + 2)));
        if (listed_high > player_high) continue;
        if (listed_high < player_high) break;
        R.block(2);
        const uint16_t listed_low = R.word_at(t.seg, uint16_t(t.off + ENTRY * i + EARNINGS));
        const uint16_t player_low = R.word_at(p.seg, uint16_t(p.off + EARNINGS));
        if (listed_low < player_low) break;
    }
    if (i < ENTRIES) {
        R.block(3);  // j := 8, compared with the place found, the jump past the moves
        for (int16_t j = 8; j >= int16_t(i); j--) {
            const Far from = at(table(), uint16_t(ENTRY * j));
            move_entry(R, at(table(), uint16_t(ENTRY * (j + 1))), from);
            R.block(3);  // DEC, the compare with the place found, the jump back
            if (j > int16_t(i)) R.poll();
        }
        move_entry(R, at(table(), uint16_t(ENTRY * i)), p);
        result = int16_t(i);
        R.block(3);  // k := the place + 1, compared with ten, the jump past the search
        for (uint16_t k = uint16_t(i + 1); k < ENTRIES; k++) {
            // The position's offset (3), the table's segment and it pushed,
            // the text's address (LEA, PUSH), CALL.
            R.block(8);
            const auto position = uint16_t(R.local(T) + ENTRY * k);
            const uint16_t table_seg = R.local(T + 2);
            R.call_far(P::Rid::ui_decode_record_text, R.local_addr(NAME_A), Far{position, table_seg});
            R.block(7);  // ADD SP, the boxer's entry and the second text pushed, the call
            R.call_far(P::Rid::ui_decode_record_text, R.local_addr(NAME_B), p);
            R.block(8);  // ADD SP, both texts pushed, the call
            R.call_far(P::Rid::rtl_strcmp, R.local_addr(NAME_A), R.local_addr(NAME_B));
            R.block(3);  // ADD SP; the answer's test and jump
            if (cpu_regs.AX == 0) {
                R.block(3);  // j := k, compared with nine, the jump past the moves
                for (uint16_t j = k; j < 9; j++) {
                    const Far from = at(table(), uint16_t(ENTRY * (j + 1)));
                    move_entry(R, at(table(), uint16_t(ENTRY * j)), from);
                    R.block(3);  // INC, the compare with nine, the jump back
                    if (j + 1 < 9) R.poll();
                }
                move_entry(R, at(table(), ENTRY * 9), Far{R.local_addr(L), cpu_regs.SS});
                break;
            }
            R.block(3);  // INC, the compare with ten, the jump back
            if (k + 1 < ENTRIES) R.poll();
        }
    }
    save_replacing(R, P::ds::career_table_name, pushed_local_far(R, T), TABLE_BYTES);
    R.block(4);  // ADD SP, the table's two words pushed, the call
    R.call_far(P::Rid::mem_free, pushed_local_far(R, T));
    R.block(5);  // ADD SP; the position loaded; MOV SP,BP; POP BP; RETF
    cpu_regs.AX = uint16_t(result);
    R.leave_ret_far();
}

// The roster into roster_buffer (a short file filled up to its fifty
// records); 1 (after the notice) when it did not load. A roster with a boxer
// the game cannot play (above) is the damaged file's stop naming it.
template <class P>
void career_load_file_checked() {
    using namespace career_files_detail;
    Here<P> R{P::Rid::career_load_file_checked};
    R.enter(0);
    R.block(2);  // PUSH BP, MOV BP,SP
    Far b = load_prompted(R, P::ds::roster_name, ROSTER_BYTES, ROSTER_PARAGRAPHS, true);
    R.block(2);  // the pointer's two words stored
    R.set_ds_far(P::ds::roster_buffer, b);
    if (!is_null(b) && !roster_playable<P>(b)) {
        pack_room::damaged_stop(R, R.ds_word(P::ds::roster_name));
        return R.leave_ret_far();
    }
    R.block(2);
    if (is_null(b)) {
        R.block(4);  // the notice's text (MOV and PUSH), PUSH CS and the call
        R.call_far(P::Rid::career_notice_dialog, P::ds::roster_notice);
        R.block(3);  // ADD SP, MOV AX,1, the jump to the end
        cpu_regs.AX = 1;
    } else {
        R.block(1);
        cpu_regs.AX = 0;
    }
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}

// (name): 1 after the notice when a career entry, a roster boxer or a
// records-table entry with earnings has the name, else 0. A roster or a
// table that did not load is neither searched nor released.
template <class P>
void career_name_in_use() {
    using namespace career_files_detail;
    Here<P> R{P::Rid::career_name_in_use};
    // The frame: the records table's far pointer and found, then the name's
    // local text at its bottom.
    R.enter(4 + 2 + NAME_BUFFER);
    const int T = -4, TEXT = -int(4 + 2 + NAME_BUFFER);
    bool found = false;
    // The table's two words tested (MOV, OR) from the frame.
    const auto table_held = [&R, T] {
        const uint16_t off = R.local(T);
        return (off | R.local(T + 2)) != 0;
    };
    // Copies the record's name into the local text and compares it with the
    // name; a hit stores found (MOV word [found],1).
    // `address` is the record's address worked out (MOV AX,size; IMUL the
    // index; LES BX of the block; ADD BX,AX, and ADD BX,2 past a data file's
    // count) and pushed (PUSH ES, PUSH BX), with the text's (LEA, PUSH) and
    // the call.
    auto match = [&](Far record, uint32_t address) {
        R.block(address);
        R.call_far(P::Rid::ui_decode_record_text, R.local_addr(TEXT), record);
        R.block(7);  // ADD SP, the text and the name pushed (from the frame), the call
        R.call_far(P::Rid::rtl_strcmp, R.arg(0), R.local_addr(TEXT));
        R.block(3);  // ADD SP; the answer's test and jump
        if (cpu_regs.AX == 0) {
            R.block(1);
            found = true;
        }
    };
    R.block(6);  // PUSH BP, MOV BP,SP, SUB SP; found := 0; PUSH CS and the call
    R.call_far(P::Rid::career_load_file_checked);
    R.set_local_far(T, load_prompted(R, P::ds::career_table_name));
    // k := 0; the count read through ES (LES BX, MOV AL), widened (CBW),
    // compared, the jump: the same test, the buffer's pointer and the count
    // read again, after each pass's INC. The caller holds the career file:
    // its pointer is not tested, and one left at 0:0 gives the byte there.
    auto entries = [&R] {
        const Far data = R.ds_far(P::ds::career_buffer);
        return int8_t(R.byte_at(data.seg, data.off));
    };
    R.block(6);
    for (int16_t k = 0; k < entries(); k++) {
        if (k != 0) R.poll();  // the jump back
        match(entry_of(R.ds_far(P::ds::career_buffer), uint16_t(k)), 10);
        R.block(6);
    }
    // The roster's search has no test of the pointer: the host only looks,
    // through the peek, so that a roster that did not load is not searched
    // through 0:0.
    const bool roster_held = Here<P>::peek_dword(P::dgroup, P::ds::roster_buffer) != 0;
    R.block(3);  // found's compare and jump; i := 0
    if (!found && roster_held) {
        for (uint16_t i = 0; i < ROSTER; i++) {
            if (i != 0) R.poll();  // the jump back
            match(at(R.ds_far(P::ds::roster_buffer), uint16_t(PROFILE * i)), 9);
            R.block(3);  // INC, the compare with fifty, the jump back
        }
    }
    R.block(2);  // found's compare and jump
    if (!found) {
        R.block(4);  // the table's two words tested (MOV, OR), the jump; i := 0
        if (table_held()) {
            for (uint16_t i = 0; i < ENTRIES; i++) {
                if (i != 0) R.poll();  // the jump back
                // The entry's address (MOV AX,208; IMUL; LES BX of the table;
                // ADD BX,AX), the earnings' two words tested (MOV, OR), the
                // jump; a compared entry's address worked out again.
                R.block(7);
                const Far t = R.local_far(T);
                if (R.dword_at(t.seg, uint16_t(t.off + ENTRY * i + EARNINGS)) != 0)
                    match(at(R.local_far(T), uint16_t(ENTRY * i)), 9);
                R.block(3);  // INC, the compare with ten, the jump back
            }
        }
    }
    R.block(2);
    // Each arm: its words pushed, the call (the notice's with PUSH CS), ADD SP.
    if (found) {
        R.block(4);
        R.call_far(P::Rid::career_notice_dialog, P::ds::name_taken_notice);
        R.block(1);
    }
    R.block(3);  // the table's two words tested (MOV, OR), the jump
    if (table_held()) {
        R.block(3);
        R.call_far(P::Rid::mem_free, pushed_local_far(R, T));
        R.block(1);
    }
    R.block(3);  // the roster's two words tested (MOV, OR), the jump
    if (!is_null(R.ds_far(P::ds::roster_buffer))) {
        R.block(3);
        R.call_far(P::Rid::mem_free, pushed_ds_far(R, P::ds::roster_buffer));
        R.block(1);
    }
    R.block(4);  // MOV AX,[found]; MOV SP,BP; POP BP; RETF
    cpu_regs.AX = found ? 1 : 0;
    R.leave_ret_far();
}

// (side): the main menu's figure of the side posed after a career entry:
// entry 0 and 1 for two or more entries, entry 0 on both sides for one.
template <class P>
void career_pose_menu_boxer() {
    using namespace career_files_detail;
    Here<P> R{P::Rid::career_pose_menu_boxer};
    R.enter(0);
    R.block(2);  // PUSH BP, MOV BP,SP
    const Far loaded = load_prompted(R, P::ds::career_data_name);
    R.set_ds_far(P::ds::career_buffer, loaded);
    R.block(4);  // the pointer's two words stored; its test and jump
    if (is_null(loaded)) {
        R.block(2);  // POP BP, RETF
        return R.leave_ret_far();
    }
    // The buffer is taken again from its words (LES BX: the offset word,
    // then the segment word) and the count through ES:BX; the side from its
    // argument word at each use.
    R.block(3);  // LES BX of the buffer; the count compared with 0, the jump
    const Far b = R.ds_far(P::ds::career_buffer);
    cpu_regs.BX = b.off, cpu_regs.ES = b.seg;
    const int8_t count = int8_t(R.byte_at(b.seg, b.off));
    if (count != 0) {
        // The slot := the side (MOV); the count's compare and jump, and below
        // two the side's.
        R.block(count < 2 ? 5 : 4);
        uint16_t slot = R.arg(0);
        if (count < 2 && R.arg(0) == 1) {
            R.block(2);  // side 1's selection and the slot cleared
            R.set_ds_word(uint16_t(P::ds::career_selection + 2), 0);
            slot = 0;
        }
        // The entry's offset from the slot (4), the segment, it and the side
        // pushed (3), PUSH CS, CALL.
        R.block(9);
        const Far entry = entry_of(b, slot);
        R.call_far(P::Rid::career_set_preview_pose, R.arg(0), entry);
        R.block(2);  // ADD SP, the jump to the free
    }
    R.block(3);  // the buffer's two words pushed, the call
    R.call_far(P::Rid::mem_free, pushed_ds_far(R, P::ds::career_buffer));
    R.block(5);  // ADD SP; the pointer's two words cleared; POP BP, RETF
    R.set_ds_far(P::ds::career_buffer, Far{0, 0});
    R.leave_ret_far();
}
