/*
 * Changes words around three of the fight program's routines as they are entered. cheat_hook
 * passes those entries, and any entry made while a word waits to be put back, to cheat_act, which
 * first restores what is due and then picks the handler. A handler reads the emulated stack to
 * learn who punches, then changes an argument or a data word. The put-back list ties one entry to
 * a later one: a word is pushed with the current SP and popped when a routine is entered at a
 * higher SP.
 */
#include "instrument/cheats.h"

#include <cstdio>
#include <cstdlib>

#include "game/common/fight/fight_record.h"
#include "game/vga/program.h"

CheatFlags cheat_flags;
PutBackEntry cheat_putback[CHEAT_PUTBACK_MAX];
uint32_t cheat_putback_count;
int32_t cheat_debug = -1;

namespace {

// The MCGA/VGA program's routines and data the cheats work on.
constexpr uint32_t FIXMUL = 0x2AFC0C44;         // Q14 multiply
constexpr uint32_t CHARGE_PUNCH = 0x1EB61928;   // lowers the puncher's stamina and endurance
constexpr uint32_t RESOLVE_PUNCH = 0x1EB619FA;  // lands (or not) a punch on the other boxer
constexpr uint16_t FIGHT_CODE_SEGMENT = 0x16D9; // the runtime segment of 1EB6
// Return offsets inside the fight segment. They tell which call of the shared multiply is being
// entered, the health loss or the stamina loss.
constexpr uint16_t HEALTH_LOSS_RETURN = 0x1CF6;
constexpr uint16_t STAMINA_LOSS_RETURN = 0x1E90;
constexpr uint16_t PLAYER = Vga::ds::player_boxer, OPPONENT = Vga::ds::opponent_boxer;
constexpr uint16_t PLAYER_STAMINA = PLAYER + fight::rec::stamina, PLAYER_HEALTH = PLAYER + fight::rec::health,
                   PLAYER_ENDURANCE = PLAYER + fight::rec::endurance;
constexpr uint16_t OPPONENT_HEALTH = OPPONENT + fight::rec::health;
constexpr uint16_t COUNTDOWN_ACTIVE = Vga::ds::countdown_active;

bool log_on() {
    if (cheat_debug == -1) cheat_debug = std::getenv("JABWELL_CHEATDBG") ? 1 : 0;
    return cheat_debug == 1;
}

unsigned long long frame_now() { return static_cast<unsigned long long>(cpu_pit_time() / 17025); }

int16_t data_word(uint16_t offset) { return int16_t(cpu_read_word(cpu_data_segment, offset)); }
void set_data_word(uint16_t offset, int16_t value) { cpu_write_word(cpu_data_segment, offset, uint16_t(value)); }
uint16_t stack_word(uint16_t offset) { return cpu_read_word(cpu_regs.SS, offset); }

void push_putback(uint16_t offset) {
    if (cheat_putback_count >= CHEAT_PUTBACK_MAX) return;
    cheat_putback[cheat_putback_count++] = {cpu_regs.SP, offset, data_word(offset)};
}

// The stack grows down, so a routine called from inside the changed one is entered at a lower SP
// and leaves the word alone. With 0FF0 saved, an entry at 0FE0 keeps it and one at 0FF4 restores
// it. Popping newest first gives a word pushed twice its oldest value back.
void put_back() {
    while (cheat_putback_count > 0) {
        const PutBackEntry& top = cheat_putback[cheat_putback_count - 1];
        if (!(top.sp < cpu_regs.SP)) break;
        cheat_putback_count--;
        if (log_on())
            std::fprintf(stderr, "cheats: frame %llu: DS:%04X put back to %d (was %d)\n", frame_now(), top.offset,
                         top.old, data_word(top.offset));
        set_data_word(top.offset, top.old);
    }
}

// At entry SP points to the far return address, offset then segment, with the two factors at SP+4
// and SP+6. BP is still the caller's, so BP+6 is the caller's own first argument, the attacker.
void on_multiply() {
    if (stack_word(uint16_t(cpu_regs.SP + 2)) != FIGHT_CODE_SEGMENT) return;
    uint16_t ret = stack_word(cpu_regs.SP);
    uint16_t attacker = stack_word(uint16_t(cpu_regs.BP + 6));
    uint16_t factor = uint16_t(cpu_regs.SP + 4);
    if (ret == HEALTH_LOSS_RETURN) {
        if (attacker == OPPONENT && cheat_flags.invulnerable) {
            // A factor of 0 makes the product 0, so the loss worked out from it is 0 too.
            cpu_write_byte(cpu_regs.SS, factor, 0);
            cpu_write_byte(cpu_regs.SS, uint16_t(factor + 1), 0);
            if (data_word(PLAYER_HEALTH) <= 0) set_data_word(PLAYER_HEALTH, 1);
        } else if (attacker == PLAYER && cheat_flags.one_blow_kills) {
            set_data_word(OPPONENT_HEALTH, 0);
        }
        if (log_on()) {
            bool player = attacker == PLAYER;
            int32_t a = int16_t(stack_word(factor)), b = int16_t(stack_word(uint16_t(cpu_regs.SP + 6)));
            // The Q14 product rounded to nearest: a = 16384 (1.0) and b = 10 give 655360, plus
            // 32768, shifted right by 16, which is 10.
            int32_t takes = int32_t(uint32_t(int64_t(a) * b * 4) + 0x8000u) >> 16;
            std::fprintf(stderr, "cheats: frame %llu: punch by %s lands (target health %d, takes %d)\n", frame_now(),
                         player ? "player" : "opponent", data_word(player ? OPPONENT_HEALTH : PLAYER_HEALTH), takes);
        }
    } else if (ret == STAMINA_LOSS_RETURN) {
        if (attacker == OPPONENT && cheat_flags.invulnerable) {
            cpu_write_byte(cpu_regs.SS, factor, 0);
            cpu_write_byte(cpu_regs.SS, uint16_t(factor + 1), 0);
        }
    }
}

void on_charge_punch() {
    if (!cheat_flags.inexhaustible) return;
    if (stack_word(uint16_t(cpu_regs.SP + 4)) != PLAYER) return;
    // Saved before the routine lowers them; put_back later undoes the charge.
    push_putback(PLAYER_STAMINA);
    push_putback(PLAYER_ENDURANCE);
    if (log_on())
        std::fprintf(stderr, "cheats: frame %llu: punch by player charged (stamina %d, endurance %d kept)\n",
                     frame_now(), data_word(PLAYER_STAMINA), data_word(PLAYER_ENDURANCE));
}

void on_resolve_punch() {
    if (!cheat_flags.untouchable) return;
    if (stack_word(uint16_t(cpu_regs.SP + 4)) != OPPONENT) return;
    push_putback(COUNTDOWN_ACTIVE);
    set_data_word(COUNTDOWN_ACTIVE, 1);
    if (log_on()) std::fprintf(stderr, "cheats: frame %llu: punch by opponent kept away\n", frame_now());
}

}  // namespace

void cheat_reset() { cheat_putback_count = 0; }

namespace {

// The hook's work once a word waits to be put back or one of the three
// routines is entered.
CPU_NO_INLINE void cheat_act(uint32_t id) {
    // Comes before the flag checks, so a word is restored even if its cheat was switched off
    // meanwhile, and before the handlers, so they don't save a value that is still changed.
    if (cheat_putback_count > 0) put_back();
    if (id != FIXMUL && id != CHARGE_PUNCH && id != RESOLVE_PUNCH) return;
    const CheatFlags& f = cheat_flags;
    if (!f.invulnerable && !f.untouchable && !f.inexhaustible && !f.one_blow_kills) return;
    if (cpu_program_index() != 0) return;
    if (id == FIXMUL) on_multiply();
    else if (id == CHARGE_PUNCH) on_charge_punch();
    else on_resolve_punch();
}

}  // namespace

// Called at every routine entry: the common case, nothing to do, is two
// compares and no stack frame.
void cheat_hook(uint32_t id) {
    if (cheat_putback_count > 0 || id == FIXMUL || id == CHARGE_PUNCH || id == RESOLVE_PUNCH) cheat_act(id);
}

bool cheat_armed() {
    const CheatFlags& f = cheat_flags;
    // A waiting word counts as armed even with all four flags off, or it would never be put back.
    return cheat_putback_count > 0 || f.invulnerable || f.untouchable || f.inexhaustible || f.one_blow_kills;
}

void cheat_visit(StateVisitor visit, uint64_t* cursor) {
    visit(&cheat_flags, sizeof cheat_flags, cursor);
    // The whole array is visited whatever the count, which keeps the size in a snapshot fixed.
    visit(cheat_putback, sizeof cheat_putback, cursor);
    visit(&cheat_putback_count, sizeof cheat_putback_count, cursor);
}
