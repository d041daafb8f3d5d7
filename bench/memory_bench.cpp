// The memory accessors on ordinary memory against a plain array access in the
// same binary, in each program's machine state: byte and word, read and
// write, words also one by one as translated code reaches them, and a mixed
// block shaped like a translated routine's.
#include <cstring>

#include "bench/bench_ratio.h"
#include "machine/cpu.h"

namespace {

constexpr int ACCESSES = 4096;
uint16_t offsets[ACCESSES];
uint8_t plain[MEMORY_SIZE];

void make_offsets() {
    uint32_t x = 0x2545F491u;
    for (uint16_t& o : offsets) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        o = uint16_t(x);
    }
}

// The machine state each program runs in, as far as the accessors see it.
void enter_state(int program) {
    cpu_reset_machine();
    cpu_regs.DS = 0x2000;
    cpu_regs.ES = 0x3000;
    cpu_running_program = cpu_video_card = program;
    if (program == 1) cpu_planar_on = 1;  // EGA: planar mode 0Dh
    if (program == 2) cpu_set_port_costs(22000, true);
    if (program == 3) cpu_tandy_page_write(0x3F);
}

inline uint32_t lin(uint16_t s, uint16_t o) { return uint32_t(s) * 16u + o; }

// The ways of reaching memory the benchmarks compare: the machine's
// accessors, the mapped form the Tandy program's routines take for words,
// and a plain array.
struct Ours {
    static uint8_t byte(uint16_t s, uint16_t o) { return cpu_read_byte(s, o); }
    static uint16_t word(uint16_t s, uint16_t o) { return cpu_read_word(s, o); }
    static void store_byte(uint16_t s, uint16_t o, uint8_t v) { cpu_write_byte(s, o, v); }
    static void store_word(uint16_t s, uint16_t o, uint16_t v) { cpu_write_word(s, o, v); }
};
struct Mapped : Ours {
    static uint16_t word(uint16_t s, uint16_t o) { return cpu_read_word_mapped(s, o); }
    static void store_word(uint16_t s, uint16_t o, uint16_t v) { cpu_write_word_mapped(s, o, v); }
};
struct Plain {
    static uint8_t byte(uint16_t s, uint16_t o) { return plain[lin(s, o)]; }
    static uint16_t word(uint16_t s, uint16_t o) {
        uint16_t w;
        std::memcpy(&w, plain + lin(s, o), 2);
        return w;
    }
    static void store_byte(uint16_t s, uint16_t o, uint8_t v) { plain[lin(s, o)] = v; }
    static void store_word(uint16_t s, uint16_t o, uint16_t v) { std::memcpy(plain + lin(s, o), &v, 2); }
};

template <class M>
void read_byte(benchmark::State& st, int program) {
    enter_state(program);
    for (auto _ : st) {
        uint32_t sum = 0;
        for (uint16_t o : offsets) sum += M::byte(cpu_regs.DS, o);
        benchmark::DoNotOptimize(sum);
    }
}
template <class M>
void write_byte(benchmark::State& st, int program) {
    enter_state(program);
    for (auto _ : st) {
        uint8_t v = 0;
        for (uint16_t o : offsets) M::store_byte(cpu_regs.DS, o, v++);
        benchmark::ClobberMemory();
    }
}
// Words, in a tight loop or one by one (EACH) as translated code reaches
// them: between two accesses it stores to the register block, so the
// segment (and the accessors' limits) are read afresh each time and no test
// can leave the loop.
template <class M, bool EACH>
void read_word(benchmark::State& st, int program) {
    enter_state(program);
    for (auto _ : st) {
        uint32_t sum = 0;
        for (uint16_t o : offsets) {
            sum += M::word(cpu_regs.DS, o);
            if constexpr (EACH) benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(sum);
    }
}
template <class M, bool EACH>
void write_word(benchmark::State& st, int program) {
    enter_state(program);
    for (auto _ : st) {
        uint16_t v = 0;
        for (uint16_t o : offsets) {
            M::store_word(cpu_regs.DS, o, v++);
            if constexpr (EACH) benchmark::ClobberMemory();
        }
        benchmark::ClobberMemory();
    }
}
// A block as translated code writes one: a word from the data segment, a
// byte from the extra segment, both stored back elsewhere.
template <class M>
void mixed(benchmark::State& st, int program) {
    enter_state(program);
    for (auto _ : st) {
        for (uint16_t o : offsets) {
            uint16_t w = M::word(cpu_regs.DS, o);
            uint8_t b = M::byte(cpu_regs.ES, uint16_t(o ^ 0x5A5A));
            M::store_word(cpu_regs.ES, uint16_t(o + 0x100), uint16_t(w + b));
            M::store_byte(cpu_regs.DS, uint16_t(o ^ 0x00FF), uint8_t(w ^ b));
        }
        benchmark::ClobberMemory();
    }
}

// The four programs' routines in their states, then the machine's own
// accessors (the BIOS's, DOS's and the sound drivers') in the Tandy state.
constexpr int FORMS = 5;
const char* const PROGRAMS[FORMS] = {"vga", "ega", "cga", "tandy", "tandy-machine"};
constexpr int OP_COUNT = 7;
const char* const OPS[OP_COUNT] = {"read_byte",      "write_byte",      "read_word", "write_word",
                                   "read_word_each", "write_word_each", "mixed"};

}  // namespace

int main(int argc, char** argv) {
    make_offsets();
    void (*ours[OP_COUNT])(benchmark::State&, int) = {
        read_byte<Ours>,       write_byte<Ours>,       read_word<Ours, false>, write_word<Ours, false>,
        read_word<Ours, true>, write_word<Ours, true>, mixed<Ours>};
    void (*mapped[OP_COUNT])(benchmark::State&, int) = {
        read_byte<Mapped>,       write_byte<Mapped>,       read_word<Mapped, false>, write_word<Mapped, false>,
        read_word<Mapped, true>, write_word<Mapped, true>, mixed<Mapped>};
    void (*base[OP_COUNT])(benchmark::State&, int) = {
        read_byte<Plain>,       write_byte<Plain>,       read_word<Plain, false>, write_word<Plain, false>,
        read_word<Plain, true>, write_word<Plain, true>, mixed<Plain>};
    for (int k = 0; k < OP_COUNT; ++k) {
        benchmark::RegisterBenchmark((std::string("plain/") + OPS[k]).c_str(), base[k], 0);
        for (int p = 0; p < FORMS; ++p)
            benchmark::RegisterBenchmark((std::string("ours/") + PROGRAMS[p] + "/" + OPS[k]).c_str(),
                                         p == 3 ? mapped[k] : ours[k], p < 4 ? p : 3);
    }
    RatioReporter reporter;
    if (!bench_run(argc, argv, reporter)) return 1;
    std::printf("memory accessors on ordinary memory vs a plain array access (%d accesses an iteration)\n", ACCESSES);
    double worst = 0;
    for (int p = 0; p < FORMS; ++p)
        for (int k = 0; k < OP_COUNT; ++k) {
            double r = reporter.ratio(std::string("ours/") + PROGRAMS[p] + "/" + OPS[k], std::string("plain/") + OPS[k],
                                      p < 4 ? "<= 1.5x" : "none, for reference");
            if (p < 4 && r > worst) worst = r;
        }
    std::printf("worst ratio of the programs' routines %.2fx (goal <= 1.5x)\n", worst);
    return 0;
}
