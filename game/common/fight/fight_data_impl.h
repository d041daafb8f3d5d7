// The fight data (see fight_data.h). Included only by the file of each
// program that instantiates it.
#pragma once

#include "game/common/fight/fight_data.h"
#include "game/common/fight/fight_common.h"
#include "game/common/fight/fight_record.h"
#include <initializer_list>

#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

namespace fight_data_detail {

constexpr uint16_t NAME_BUFFER = 80;
constexpr uint16_t ARENA_ENTRIES = 6, PUNCH_ANIMS = 9, REACTION_ANIMS = 16, CONTACT_ANIMS = 12;
constexpr uint16_t FIGHT_ANIMS = 40, PHASE8_ANIMS = 8;
constexpr uint16_t RECORDS_ENTRY = 14, RECORD_SIZE = 207, CONDITION_RECORDS = 20;
constexpr uint16_t RECORD_BYTES[3] = {0x28, 0x40, 0x34};
constexpr uint16_t FRAME_BYTES = 69;  // 23 parts of three bytes
constexpr uint16_t FIRST_PUNCH = 1, PUNCHES = 10;

// POP CX, POP CX after a call of two argument words: each pop reads its
// word where the call left it (the first the offset word, the second the
// segment word), and CX keeps the second.
template <class P>
void pop_cx_twice(Here<P>& R) {
    (void)R.word_at(cpu_regs.SS, uint16_t(cpu_regs.SP - 4));
    cpu_regs.CX = R.word_at(cpu_regs.SS, uint16_t(cpu_regs.SP - 2));
}

// A reaction animation's frames copied out, with their counts and a
// descriptor (4000h, 23, the format byte).
struct Reaction {
    uint16_t entry, frames, descriptor;
    uint16_t count_less_one;  // count - 1 there, or 0
    uint16_t halves[2];       // count / 2 there, or 0
    uint16_t half_less_one;   // count / 2 - 1 there, or 0
};
template <class P>
constexpr Reaction REACTIONS[6] = {
    {3, P::ds::sway_frames, P::ds::sway_descriptor, 0, {P::ds::sway_centre, 0}, P::ds::largest_sway},
    {15, P::ds::wobble_frames, P::ds::wobble_descriptor, 0, {P::ds::wobble_centre, P::ds::largest_wobble}, 0},
    {2, P::ds::motion_frames, P::ds::motion_descriptor, P::ds::motion_scale, {0, 0}, 0},
    {12, P::ds::side_plus_frames, P::ds::side_plus_descriptor, P::ds::side_plus_scale, {0, 0}, 0},
    {9, P::ds::side_minus_frames, P::ds::side_minus_descriptor, P::ds::side_minus_scale, {0, 0}, 0},
    {1, P::ds::depth_frames, P::ds::depth_descriptor, P::ds::depth_scale, {0, 0}, 0}};
template <class P>
constexpr Reaction RECORDS = {RECORDS_ENTRY, P::ds::base_frames, P::ds::base_descriptor, P::ds::largest_condition,
                              {0, 0}, 0};

// Rest-pose points of the standing animation's first frame.
constexpr uint16_t PART12 = 0x48, PART13 = 0x4E, PART22 = 0x84, PART13_Y = 0x50;
constexpr int POINTS_LOCAL = -0x12;       // P12, P13, P22 side by side
constexpr int NEAR_POINT_LOCAL = -0x18;   // P13, then P12, for the rest angles
constexpr int FAR_POINT_LOCAL = -0x1E;    // P22 for the rest angles
constexpr int ENTRY_LOCAL = -0x1A;        // a reaction entry's 8 bytes
constexpr int BEST_FRAME_LOCAL = -0x1C;   // kept across the punch entries, never set first

// The count's and the table's MOV and PUSH, the block's two words
// pushed, PUSH CS where the callee lies in this segment, CALL; ADD SP
// after. The block comes from memory (segment word first) or, just loaded,
// from DX:AX.
template <class P>
void relocate_to(Here<P>& R, typename P::Rid how, uint16_t table, Far block, uint16_t n) {
    R.block(7 + own_segment_push_cs(R, how));
    R.call_far(how, table, block, n);
    R.block(1);
}
template <class P>
void relocate(Here<P>& R, typename P::Rid how, uint16_t table, uint16_t block, uint16_t n) {
    R.block(7 + own_segment_push_cs(R, how));
    R.call_far(how, table, pushed_ds_far(R, block), n);
    R.block(1);
}

// The far pointer, the descriptor and the counts of one reaction animation,
// read from the entry's 8 bytes copied into the frame first.
template <class P>
void take_reaction(Here<P>& R, const Reaction& e) {
    R.block(6);
    const uint16_t entry = uint16_t(P::ds::reaction_anims + fight::ANIM * e.entry);
    for (int c = 0; c < fight::ANIM; c += 2) R.set_local(ENTRY_LOCAL + c, R.ds_word(uint16_t(entry + c)));
    // The far pointer's LES and two stores, the descriptor's three stores
    // (the format byte through AL) and the count's MOV AL and CBW; then
    // count - 1 (DEC, store), or count / 2 toward zero (CWD, SUB AX,DX,
    // SAR AX,1) and each half's store, with half - 1's DEC and store.
    const int halves = (e.halves[0] ? 1 : 0) + (e.halves[1] ? 1 : 0);
    R.block(halves == 0 ? 12 : 9 + 3 + halves + (e.half_less_one ? 2 : 0));
    const uint16_t copy = R.local_addr(ENTRY_LOCAL);
    R.set_ds_far(e.frames, Far{R.local(ENTRY_LOCAL), R.local(ENTRY_LOCAL + 2)});
    R.set_ds_word(e.descriptor, 0x4000);
    R.set_ds_word(uint16_t(e.descriptor + 2), 23);
    R.set_ds_byte(uint16_t(e.descriptor + 4), R.byte_at(cpu_regs.SS, uint16_t(copy + fight::anim::format)));
    const int16_t count = int8_t(R.byte_at(cpu_regs.SS, uint16_t(copy + fight::anim::frame_count)));
    if (e.count_less_one) R.set_ds_word(e.count_less_one, uint16_t(count - 1));
    const uint16_t half = uint16_t(int16_t(count / 2));
    for (uint16_t h : e.halves)
        if (h) R.set_ds_word(h, half);
    if (e.half_less_one) R.set_ds_word(e.half_less_one, uint16_t(half - 1));
}

// Loads one of the two single animation sets unless it is loaded. The
// block just loaded is stored and pushed from DX:AX: its 52 bytes have no
// room for the pushes from memory.
template <class P>
void load_set(Here<P>& R, uint16_t flag, uint16_t name, uint16_t block, uint16_t table, uint16_t n) {
    R.enter(0);
    // PUSH BP, MOV BP,SP, the flag's CMP and jump; a loaded set leaves by
    // POP BP, RETF.
    R.block(4);
    if (R.ds_word(flag) != 0) {
        R.block(2);
        return R.leave_ret_far();
    }
    R.block(3 + own_segment_push_cs(R, P::Rid::fight_load_resource));  // MOV AX,name, PUSH AX, (PUSH CS,) CALL
    R.call_far(P::Rid::fight_load_resource, name);
    R.block(3);  // ADD SP; the block's two words stored from DX:AX
    const Far loaded = dx_ax_far();
    R.set_ds_far(block, loaded);
    relocate_to(R, P::Rid::fight_prepare_model, table, loaded, n);
    R.block(3);  // the flag's store, POP BP, RETF
    R.set_ds_word(flag, 1);
    R.leave_ret_far();
}

// Releases one of the two single animation sets if it is loaded. Its 54
// bytes hold the relocation in the shared release's form (23) and the
// free's pushes through ES:BX: LES BX,[block], PUSH ES, PUSH BX, CALL FAR,
// then POP CX twice (13), with the frame, the flag's test and store and
// the exit (18). The pushes from memory, as the shared release makes them,
// would come to 56.
template <class P>
void free_set(Here<P>& R, uint16_t flag, uint16_t block, uint16_t table, uint16_t n) {
    R.enter(0);
    R.block(4);  // PUSH BP, MOV BP,SP, the flag's CMP and jump
    if (R.ds_word(flag) == 0) {
        R.block(2);  // POP BP, RETF
        return R.leave_ret_far();
    }
    relocate(R, P::Rid::fight_release_block, table, block, n);
    R.block(4);  // LES BX (the offset word, then the segment word), PUSH ES, PUSH BX, CALL
    const Far b = R.ds_far(block);
    cpu_regs.BX = b.off, cpu_regs.ES = b.seg;
    R.call_far(P::Rid::mem_free, b);
    R.block(5);  // POP CX, POP CX, the flag's store, POP BP, RETF
    pop_cx_twice(R);
    R.set_ds_word(flag, 0);
    R.leave_ret_far();
}

}  // namespace fight_data_detail

// Loads a resource, packed form first: DX:AX the block.
template <class P>
void fight_load_resource() {
    using namespace fight_data_detail;
    Here<P> R{P::Rid::fight_load_resource};
    R.enter(NAME_BUFFER);
    const uint16_t buffer = R.local_addr(-int(NAME_BUFFER));
    // The name copied (PUSH the name, LEA, PUSH, CALL), the suffix joined
    // (ADD SP, MOV AX and PUSH, LEA, PUSH, CALL), the loader called (ADD SP,
    // LEA, PUSH, CALL).
    auto named = [&](uint16_t suffix, typename P::Rid loader) {
        R.block(4);
        R.call_far(P::Rid::rtl_strcpy, buffer, R.arg(0));
        R.block(6);
        R.call_far(P::Rid::rtl_strcat, buffer, suffix);
        R.block(4 + own_segment_push_cs(R, loader));
        R.call_far(loader, buffer);
    };
    R.block(3);  // PUSH BP, MOV BP,SP, SUB SP
    named(P::ds::packed_suffix, P::Rid::res_load_packed_req);
    R.block(4);  // POP CX, and DX:AX tested (MOV CX,AX, OR CX,DX, JNZ)
    (void)R.word_at(cpu_regs.SS, uint16_t(cpu_regs.SP - 2));
    cpu_regs.CX = uint16_t(cpu_regs.AX | cpu_regs.DX);
    if (cpu_regs.CX == 0) {
        named(P::ds::raw_suffix, P::Rid::res_load_raw3);
        R.block(1);  // POP CX
        cpu_regs.CX = R.word_at(cpu_regs.SS, uint16_t(cpu_regs.SP - 2));
    }
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

template <class P>
void fight_load_player_model() {
    Here<P> R{P::Rid::fight_load_player_model};
    fight_data_detail::load_set(R, P::ds::fight_anims_loaded, P::ds::fight_anims_name, P::ds::fight_anims_block,
                                P::ds::fight_anims, fight_data_detail::FIGHT_ANIMS);
}

template <class P>
void fight_free_player_model() {
    Here<P> R{P::Rid::fight_free_player_model};
    fight_data_detail::free_set(R, P::ds::fight_anims_loaded, P::ds::fight_anims_block, P::ds::fight_anims,
                                fight_data_detail::FIGHT_ANIMS);
}

template <class P>
void fight_load_opponent_model() {
    Here<P> R{P::Rid::fight_load_opponent_model};
    fight_data_detail::load_set(R, P::ds::phase8_anims_loaded, P::ds::phase8_anims_name, P::ds::phase8_anims_block,
                                P::ds::phase8_anims, fight_data_detail::PHASE8_ANIMS);
}

template <class P>
void fight_free_opponent_model() {
    Here<P> R{P::Rid::fight_free_opponent_model};
    fight_data_detail::free_set(R, P::ds::phase8_anims_loaded, P::ds::phase8_anims_block, P::ds::phase8_anims,
                                fight_data_detail::PHASE8_ANIMS);
}

// Loads the punch, reaction and contact animations and derives the values
// the fight reads from them, among them each punch's reach and best frame.
template <class P>
void fight_load_common_data() {
    using namespace fight_data_detail;
    Here<P> R{P::Rid::fight_load_common_data};
    R.enter(0x20);
    R.push_regs(Reg::SI, Reg::DI);
    // Every way out ends in POP DI, POP SI, MOV SP,BP, POP BP, RETF.
    auto done = [&] {
        R.block(5);
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave_ret_far();
    };
    // PUSH BP, MOV BP,SP, SUB SP,20h, PUSH SI, PUSH DI, the flag's CMP and
    // JNZ to the exit.
    R.block(7);
    if (R.ds_word(P::ds::shared_anims_loaded) != 0) return done();
    const uint16_t names[3] = {P::ds::punch_anims_name, P::ds::reaction_anims_name, P::ds::contact_anims_name};
    const uint16_t blocks[3] = {P::ds::punch_anims_block, P::ds::reaction_anims_block, P::ds::contact_anims_block};
    const uint16_t tables[3] = {P::ds::punch_anims, P::ds::reaction_anims, P::ds::contact_anims};
    const uint16_t counts[3] = {PUNCH_ANIMS, REACTION_ANIMS, CONTACT_ANIMS};
    for (int k = 0; k < 3; k++) {
        R.block(4);  // the name's MOV and PUSH, PUSH CS, CALL
        R.call_far(P::Rid::fight_load_resource, names[k]);
        R.block(3);  // POP CX, the block's two words stored
        R.set_ds_far(blocks[k], dx_ax_far());
    }
    for (int k = 0; k < 3; k++) relocate(R, P::Rid::fight_prepare_model, tables[k], blocks[k], counts[k]);

    // Entry 14: a list of 207-byte records, three bytes of each kept.
    take_reaction(R, RECORDS<P>);
    // The rest pose is read through the standing animation's own entry (the
    // arena's entry 0), not through the copy the one-time set-up keeps.
    R.block(3);  // LES BX through the arena's entry 0, the word's MOV and store
    const Far standing = R.ds_far(P::ds::arena_entries);
    R.set_ds_word(P::ds::head_rest_height, R.word_at(standing.seg, uint16_t(standing.off + PART13_Y)));
    // The three tables hold 20 records (a frame count of 21); the DOS code
    // copies as many as the file counts: more is a damaged file, stopped
    // before the first is copied, naming its block (else the file). The
    // host's look at the count and the records' pointer goes through the peek.
    if (int16_t(Here<P>::peek_word(cpu_regs.DS, P::ds::largest_condition)) > int16_t(CONDITION_RECORDS)) {
        const Far listed{Here<P>::peek_word(cpu_regs.SS, R.local_addr(ENTRY_LOCAL)),
                         Here<P>::peek_word(cpu_regs.SS, R.local_addr(ENTRY_LOCAL + 2))};
        const pack_room::Block b = pack_room::block_of<P>(listed);
        pack_room::damaged_stop(R, b.descriptor != 0 ? b.descriptor : P::ds::reaction_anims_name);
        return done();
    }
    // The index's 0 and its first CMP and JGE; each record's product (MOV
    // AX,207, IMUL, LES BX, ADD BX,AX), the word index (MOV SI, SHL), each
    // byte's MOV AL, CBW and store, and the index's INC, CMP and JL back.
    // Each CMP takes the count from memory; each LES the records' pointer
    // from the frame.
    R.block(3);
    int16_t r = 0;
    if (r < int16_t(R.ds_word(P::ds::largest_condition))) {
        for (;;) {
            R.block(4 + 2 + 3 * 3 + 3);
            const Far records{R.local(ENTRY_LOCAL), R.local(ENTRY_LOCAL + 2)};
            const uint16_t q = uint16_t(records.off + uint16_t(int16_t(RECORD_SIZE) * r));
            for (int t = 0; t < 3; t++) {
                const int16_t v = int8_t(R.byte_at(records.seg, uint16_t(q + RECORD_BYTES[t])));
                R.set_ds_word(uint16_t(P::ds::reaction_record_bytes[t] + 2 * r), uint16_t(v));
            }
            r++;
            if (!(r < int16_t(R.ds_word(P::ds::largest_condition)))) break;
            R.poll();
        }
    }
    for (const Reaction& e : REACTIONS<P>) take_reaction(R, e);

    // Each punch's farthest forward reach of its fist, and the frame of it.
    R.block(1);  // the punch index's 1
    for (uint16_t k = FIRST_PUNCH; int16_t(k) < int16_t(PUNCHES); k++) {
        // The entry (MOV, MOV CL,4, SHL, ADD), the part's MOV and the best's
        // 0; the base (MOV AX,6, IMUL, LES BX, ADD, MOV, a MOV into the
        // register that keeps it); the animation entry (MOV BX, MOV CL,3,
        // SHL, ADD); its far pointer and the step over the frame's first two
        // bytes (LES, ADD, a MOV of the segment into the register that keeps
        // it); the count's MOV AL, CBW and MOV into its register, the flags'
        // MOV and MOV into theirs; the frame index's 0 and its first CMP and
        // JGE. The base, the pointer, the count and the flags stay in
        // registers: nothing places them in the frame.
        R.block(4 + 2 + 6 + 4 + 3 + 3 + 2 + 3);
        const uint16_t e = uint16_t(P::ds::punch_table + fight::PUNCH * k);
        const uint16_t part = R.ds_word(uint16_t(e + fight::punch::fist));
        uint16_t best = 0;
        const uint16_t base = R.word_at(standing.seg, uint16_t(standing.off + 6 * part + 4));
        const uint16_t a = uint16_t(P::ds::punch_anims + fight::ANIM * R.ds_word(uint16_t(e + fight::punch::arm_anim)));
        Far q = R.ds_far(a);
        q.off = uint16_t(q.off + 2);
        const int16_t frames = int8_t(R.ds_byte(uint16_t(a + fight::anim::frame_count)));
        const uint8_t flags = R.ds_byte(uint16_t(a + fight::anim::format));
        for (int16_t j = 0; j < frames; j++) {
            // The byte's MOV AL and CBW, the pointer register's ADD 69, each flag
            // bit's TEST and JZ over its shifts, the base's ADD, the best's
            // CMP and JLE (a new best's two stores), the index's INC, CMP
            // and JL back.
            uint16_t v = uint16_t(int16_t(int8_t(R.byte_at(q.seg, uint16_t(q.off + 3 * part)))));
            q.off = uint16_t(q.off + FRAME_BYTES);
            if (flags & 4) v = uint16_t(v * 2);
            if (flags & 8) v = uint16_t(v * 4);
            v = uint16_t(v + base);
            R.block(2 + 1 + 2 + ((flags & 4) ? 1 : 0) + 2 + ((flags & 8) ? 2 : 0) + 1 + 2 +
                    (int16_t(best) < int16_t(v) ? 2 : 0) + 3);
            if (int16_t(best) < int16_t(v)) {
                best = v;
                R.set_local(BEST_FRAME_LOCAL, uint16_t(j));
            }
            if (j + 1 < frames) R.poll();
        }
        // The reach's store, the frame's MOV and store; the punch index's
        // INC, CMP and JL back.
        R.block(6);
        R.set_ds_word(uint16_t(e + fight::punch::reach), best);
        R.set_ds_word(uint16_t(e + fight::punch::contact_frame), R.local(BEST_FRAME_LOCAL));
        if (int16_t(k + 1) < int16_t(PUNCHES)) R.poll();
    }
    R.block(1);
    R.set_ds_word(P::ds::shared_anims_loaded, 1);
    done();
}

// Releases the three shared animation blocks, newest first. Its 132
// bytes hold every block's pointer pushed from memory (PUSH [b+2], PUSH
// [b]) for the three relocations (23 each) and the three resizes (15 each,
// with their two POP CX), with the frame, the flag's test and store and
// the exit (18): no LES.
template <class P>
void fight_free_boxer_data() {
    using namespace fight_data_detail;
    Here<P> R{P::Rid::fight_free_boxer_data};
    R.enter(0);
    R.block(4);  // PUSH BP, MOV BP,SP, the flag's CMP and jump
    if (R.ds_word(P::ds::shared_anims_loaded) == 0) {
        R.block(2);  // POP BP, RETF
        return R.leave_ret_far();
    }
    relocate(R, P::Rid::fight_release_block, P::ds::punch_anims, P::ds::punch_anims_block, PUNCH_ANIMS);
    relocate(R, P::Rid::fight_release_block, P::ds::reaction_anims, P::ds::reaction_anims_block, REACTION_ANIMS);
    relocate(R, P::Rid::fight_release_block, P::ds::contact_anims, P::ds::contact_anims_block, CONTACT_ANIMS);
    for (uint16_t block : {P::ds::contact_anims_block, P::ds::reaction_anims_block, P::ds::punch_anims_block}) {
        R.block(3);  // the block's two words pushed, CALL
        R.call_far(P::Rid::mem_resize, pushed_ds_far(R, block));
        R.block(2);  // POP CX, POP CX: the 132 bytes hold two of them, not an ADD SP,4
        pop_cx_twice(R);
    }
    R.block(3);  // the flag's store, POP BP, RETF
    R.set_ds_word(P::ds::shared_anims_loaded, 0);
    R.leave_ret_far();
}

// The fight engine's one-time set-up at start-up. Frame: 32 bytes of
// locals, the three points side by side at its top, SI and DI saved below.
template <class P>
void fight_data_init() {
    using namespace fight_data_detail;
    Here<P> R{P::Rid::fight_data_init};
    R.enter(32);
    R.push_regs(Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, SUB SP, PUSH SI, PUSH DI; the name's MOV and
    // PUSH, CALL.
    R.block(8);
    R.call_far(P::Rid::res_load_raw3, P::ds::arena_name);
    R.block(3);  // POP CX, the block's two words stored
    R.set_ds_far(P::ds::arena_block, dx_ax_far());
    relocate(R, P::Rid::fight_prepare_model, P::ds::arena_entries, P::ds::arena_block, ARENA_ENTRIES);
    R.block(5);  // two constants' MOV and PUSH, CALL
    R.call_far(P::Rid::ctl_register_block, P::ds::player_boxer, uint16_t(2 * fight::RECORD));
    R.block(6);  // ADD SP, two constants' MOV and PUSH, CALL
    R.call_far(P::Rid::ctl_register_block, P::ds::fight_clock, uint16_t(48));
    R.block(8);  // ADD SP, three constants' MOV and PUSH, CALL
    R.call_far(P::Rid::ctl_alloc_snapshots, uint16_t(200), uint16_t(100), uint16_t(10));
    R.block(2);  // ADD SP, CALL
    R.call_far(P::Rid::scene_load_all_models);
    R.block(8);
    R.set_ds_far(P::ds::standing_frames, R.ds_far(P::ds::arena_entries));
    for (uint16_t k = 0; k < 5; k++) {
        R.block(2);
        R.set_ds_far(P::ds::ring_data[k], R.ds_far(uint16_t(P::ds::arena_entries + fight::ANIM * (k + 1))));
    }

    // The rest pose's head angles: P22 and P13 in two local points for the
    // pitch and the heading, then P12 over P13 for the roll.
    // Each point: the standing frames' far pointer loaded (LES BX), then
    // each word loaded and stored; a mirrored X is multiplied by -1 on the
    // way (MOV DX,-1; IMUL DX, which leaves the product's high word in DX).
    auto copy_point = [&](uint16_t part, int local, bool mirrored) {
        R.block(1);
        const Far standing = R.ds_far(P::ds::standing_frames);
        for (int c = 0; c < 6; c += 2) {
            R.block(2);
            uint16_t v = R.word_at(standing.seg, uint16_t(standing.off + part + c));
            if (mirrored && c == 0) {
                R.block(2);
                const int32_t product = -int32_t(int16_t(v));
                v = uint16_t(product);
                cpu_regs.DX = uint16_t(uint32_t(product) >> 16);
                cpu_regs.CF = cpu_regs.OF = uint8_t(product != int32_t(int16_t(v)));
            }
            R.set_local(local + c, v);
        }
    };
    copy_point(PART22, FAR_POINT_LOCAL, false);
    copy_point(PART13, NEAR_POINT_LOCAL, false);
    const uint16_t far_point = R.local_addr(FAR_POINT_LOCAL), near_point = R.local_addr(NEAR_POINT_LOCAL);
    // Each call takes its two points by LEA AX and PUSH AX, then the CALL;
    // after it, ADD SP and the angle's store.
    R.block(5);
    R.call_far(P::Rid::m3d_angle_yz, far_point, near_point);
    R.block(7);
    R.set_ds_word(P::ds::head_rest_pitch, cpu_regs.AX);
    R.call_far(P::Rid::m3d_heading_xz, far_point, near_point);
    R.block(2);
    R.set_ds_word(P::ds::head_rest_heading, cpu_regs.AX);
    copy_point(PART12, NEAR_POINT_LOCAL, false);
    R.block(5);
    R.call_far(P::Rid::m3d_angle_xy, near_point, far_point);
    R.block(2);
    R.set_ds_word(P::ds::head_rest_roll, cpu_regs.AX);

    // The base matrices from P12, P13 and P22 side by side, the second with
    // each X negated: the orientation changes the points it is given.
    const uint16_t parts[3] = {PART12, PART13, PART22};
    auto copy_points = [&](bool mirrored) {
        for (int p = 0; p < 3; p++) copy_point(parts[p], POINTS_LOCAL + 6 * p, mirrored);
    };
    // Each orientation's call: MOV AX,matrix, PUSH AX, LEA AX, PUSH AX,
    // CALL; after it, ADD SP.
    const uint16_t p12 = R.local_addr(POINTS_LOCAL);
    copy_points(false);
    R.block(5);
    R.call_far(P::Rid::m3d_orient_point, p12, P::ds::head_base_matrix);
    R.block(1);
    copy_points(true);
    R.block(5);
    R.call_far(P::Rid::m3d_orient_point, p12, P::ds::head_base_matrix_mirrored);
    // ADD SP, the limit's two words, the lead and the rounds, POP DI,
    // POP SI, MOV SP,BP, POP BP, RETF.
    R.block(10);
    R.set_ds_dword(P::ds::round_time_limit, 180000);
    R.set_ds_word(P::ds::boxer_record_lead, 1);
    R.set_ds_word(P::ds::rounds_per_bout, 10);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}
