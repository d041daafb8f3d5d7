// The DOS memory arena and its MCB chain.
#include "dos/dos_memory.h"

#include <cstring>

// Allocation and resizing first merge neighbouring free blocks, then pick or find a table entry,
// split or absorb entries around it, and end by writing the chain, whether they succeed or are
// refused. The `dos_` forms wrap these to report a size on failure. Entries lie back to back with
// one MCB paragraph between them, so each cut or join must account for that paragraph. Rereading
// goes the other way and rebuilds the table from a chain found in memory.
DosMemBlock dos_mem_blocks[DOS_MEM_MAX_BLOCKS];
int32_t dos_mem_block_count;
uint16_t dos_current_psp;
uint8_t dos_mem_owner_name[8];

namespace {

uint8_t* mcb_of(uint16_t first_paragraph) {
    return &cpu_memory[cpu_linear(uint16_t(first_paragraph - 1), 0)];
}

// Byte by byte, low byte first, because the words sit at odd offsets 1 and 3 of an MCB and must
// not depend on the host's byte order.
void put_word(uint8_t* p, uint16_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

uint16_t get_word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Writes type, owner and size of every block's MCB; the rest stays.
void write_chain() {
    for (int32_t i = 0; i < dos_mem_block_count; ++i) {
        const DosMemBlock& b = dos_mem_blocks[i];
        uint8_t* mcb = mcb_of(b.first_paragraph);
        mcb[0] = i == dos_mem_block_count - 1 ? 'Z' : 'M';
        // A freed entry keeps its old owner_psp in the table, so the chain's owner 0 has to come
        // from `used`.
        put_word(mcb + 1, b.used ? b.owner_psp : 0);
        put_word(mcb + 3, b.paragraphs);
    }
}

int32_t find_block(uint16_t segment) {
    for (int32_t i = 0; i < dos_mem_block_count; ++i)
        if (dos_mem_blocks[i].first_paragraph == segment) return i;
    return -1;
}

void remove_entry(int32_t index) {
    std::memmove(&dos_mem_blocks[index], &dos_mem_blocks[index + 1],
                 size_t(dos_mem_block_count - index - 1) * sizeof(DosMemBlock));
    --dos_mem_block_count;
}

// Cuts block `index` to `paragraphs`; the rest becomes a free entry after it.
// The caller has made sure the table has room.
void split(int32_t index, uint16_t paragraphs) {
    DosMemBlock& b = dos_mem_blocks[index];
    // Worked out before b is shortened. Cutting 50 paragraphs at 0x100 to 20 leaves 29 at 0x115,
    // with the new MCB at 0x114: 20 + 1 + 29 = 50. Cutting by just one paragraph leaves an entry
    // of size 0.
    DosMemBlock rest{uint16_t(b.first_paragraph + paragraphs + 1),
                     uint16_t(b.paragraphs - paragraphs - 1), 0, 0};
    b.paragraphs = paragraphs;
    std::memmove(&dos_mem_blocks[index + 2], &dos_mem_blocks[index + 1],
                 size_t(dos_mem_block_count - index - 1) * sizeof(DosMemBlock));
    dos_mem_blocks[index + 1] = rest;
    ++dos_mem_block_count;
}

void absorb_next(int32_t index) {
    // The extra 1 is the swallowed block's own MCB, which becomes ordinary memory of the joined
    // block.
    dos_mem_blocks[index].paragraphs =
        uint16_t(dos_mem_blocks[index].paragraphs + dos_mem_blocks[index + 1].paragraphs + 1);
    remove_entry(index + 1);
}

bool next_is_free(int32_t index) {
    return index + 1 < dos_mem_block_count && !dos_mem_blocks[index + 1].used;
}

bool table_full() { return dos_mem_block_count >= DOS_MEM_MAX_BLOCKS; }

// A refused resize has still merged free runs; the chain shows that too.
bool refuse_resize() {
    write_chain();
    return false;
}

}  // namespace

void dos_mem_init(uint16_t mcb_paragraph, uint16_t memory_top) {
    dos_mem_block_count = 1;
    // With mcb_paragraph 0x100 and memory_top 0xA000 the block starts at 0x101 and holds 0x9EFF
    // paragraphs, the last being 0x9FFF.
    dos_mem_blocks[0] = {uint16_t(mcb_paragraph + 1), uint16_t(memory_top - 1 - mcb_paragraph), 0, 0};
    write_chain();
}

void dos_mem_set_owner_name(const char* text) {
    std::memset(dos_mem_owner_name, 0, sizeof dos_mem_owner_name);
    // Names over 8 bytes are cut and shorter ones padded with zeros; a full 8 leaves no
    // terminator. A null text clears the name.
    if (text) std::memcpy(dos_mem_owner_name, text, strnlen(text, sizeof dos_mem_owner_name));
}

void dos_mem_merge_free() {
    for (int32_t i = 0; i + 1 < dos_mem_block_count;) {
        // After a join, i stays put so the grown block is tested against its new neighbour; a run
        // of three free blocks thus becomes one in a single pass.
        if (!dos_mem_blocks[i].used && !dos_mem_blocks[i + 1].used)
            absorb_next(i);
        else
            ++i;
    }
}

// Looks at entries as they stand, without joining neighbours. dos_alloc gets a true maximum
// because the failed allocation before it has already merged.
uint16_t dos_mem_largest_free() {
    uint16_t largest = 0;
    for (int32_t i = 0; i < dos_mem_block_count; ++i)
        if (!dos_mem_blocks[i].used && dos_mem_blocks[i].paragraphs > largest)
            largest = dos_mem_blocks[i].paragraphs;
    return largest;
}

uint16_t dos_mem_alloc_block(uint16_t paragraphs) {
    dos_mem_merge_free();
    int32_t index = -1;
    for (int32_t i = 0; i < dos_mem_block_count && index < 0; ++i)
        if (!dos_mem_blocks[i].used && dos_mem_blocks[i].paragraphs >= paragraphs) index = i;
    // An exact fit needs no new entry, so it succeeds even with a full table.
    bool splits = index >= 0 && dos_mem_blocks[index].paragraphs > paragraphs;
    if (index < 0 || (splits && table_full())) {
        write_chain();  // the merge above still shows in memory
        return 0;
    }
    if (splits) split(index, paragraphs);
    DosMemBlock& b = dos_mem_blocks[index];
    b.used = 1;
    b.owner_psp = dos_current_psp;
    write_chain();
    // Only a split writes the name; an exact fit keeps what the MCB held.
    if (splits) std::memcpy(mcb_of(b.first_paragraph) + 8, dos_mem_owner_name, 8);
    return b.first_paragraph;
}

// A grow takes in the whole free neighbour, then goes round again as a shrink or an exact fit.
// Growing 10 to 25 before a free block of 20 first gives 10 + 1 + 20 = 31, then splits off 5 (25 +
// 1 + 5 = 31). The absorbed entry leaves room for that split.
bool dos_mem_resize_block(uint16_t segment, uint16_t paragraphs) {
    for (;;) {
        dos_mem_merge_free();
        int32_t index = find_block(segment);
        // The merge may have swallowed a free block that began at this segment, which is then no
        // longer found.
        if (index < 0) return refuse_resize();
        DosMemBlock& b = dos_mem_blocks[index];
        if (paragraphs > b.paragraphs) {
            if (!next_is_free(index) ||
                uint32_t(b.paragraphs) + 1 + dos_mem_blocks[index + 1].paragraphs < paragraphs)
                return refuse_resize();
            absorb_next(index);
            continue;
        }
        bool shrinks = paragraphs < b.paragraphs;
        // A shrink before a free block moves that block's start, so only a
        // shrink before a used block (or at the end) needs a new entry.
        if (shrinks && !next_is_free(index) && table_full()) return refuse_resize();
        // A used block whose size already matches keeps its owner; a shrink, including the one
        // that ends a grow, hands it to the current PSP.
        if (!b.used || shrinks) {
            b.used = 1;
            b.owner_psp = dos_current_psp;
        }
        if (shrinks && next_is_free(index)) {
            // The cut-off part joins the free block after it.
            DosMemBlock& next = dos_mem_blocks[index + 1];
            // Must run while b still has its old size. Cutting 20 paragraphs at 0x100 to 12 before
            // a free 8 at 0x115 gives a free 16 at 0x10D; both end at 0x11D.
            next.paragraphs = uint16_t(next.paragraphs + (b.paragraphs - paragraphs));
            next.first_paragraph = uint16_t(b.first_paragraph + paragraphs + 1);
            b.paragraphs = paragraphs;
        } else if (shrinks) {
            split(index, paragraphs);
        }
        write_chain();
        return true;
    }
}

uint16_t dos_alloc(uint16_t paragraphs, uint16_t* largest) {
    uint16_t segment = dos_mem_alloc_block(paragraphs);
    if (segment == 0 && largest) *largest = dos_mem_largest_free();
    return segment;
}

bool dos_free(uint16_t segment) {
    // Neighbouring free blocks are left separate here and in the chain until a later merge.
    for (int32_t i = 0; i < dos_mem_block_count; ++i)
        if (dos_mem_blocks[i].first_paragraph == segment) dos_mem_blocks[i].used = 0;
    write_chain();
    return true;
}

bool dos_resize(uint16_t segment, uint16_t paragraphs, uint16_t* maximum) {
    if (dos_mem_resize_block(segment, paragraphs)) return true;
    uint16_t most = 0;
    int32_t index = find_block(segment);
    if (index >= 0) {
        // A failed grow still takes in the free neighbour.
        if (next_is_free(index)) {
            // One absorb is enough, since the refused resize has already merged the free run into
            // a single entry.
            absorb_next(index);
            write_chain();
        }
        most = dos_mem_blocks[index].paragraphs;
    }
    if (maximum) *maximum = most;
    return false;
}

void dos_mem_reread_chain(uint16_t first, uint16_t end) {
    // Candidates are collected apart, so the live table changes only once a whole chain has been
    // accepted.
    DosMemBlock found[DOS_MEM_MAX_BLOCKS];
    for (uint32_t start = first; start < end; ++start) {
        int32_t count = 0;
        uint32_t p = start;
        bool ended = false;
        // The count limit protects `found`, and the last test keeps all 16 bytes of the MCB inside
        // memory.
        while (p < end && count < DOS_MEM_MAX_BLOCKS && (p + 1) * 16 <= MEMORY_SIZE) {
            uint8_t type = cpu_memory[p * 16];
            if (type != 'M' && type != 'Z') break;
            uint16_t owner = get_word(&cpu_memory[p * 16 + 1]);
            uint16_t size = get_word(&cpu_memory[p * 16 + 3]);
            found[count++] = {uint16_t(p + 1), size, uint8_t(owner != 0), owner};
            if (type == 'Z') {
                // The last block may reach exactly to `end`: an MCB at 0x200 with size 0x0F passes
                // for an end of 0x210.
                ended = p + 1 + size <= end;
                break;
            }
            p += 1 + size;
        }
        // A lone 'Z' block is not accepted as a chain; the search moves on to the next paragraph.
        if (ended && count > 1) {
            std::memcpy(dos_mem_blocks, found, size_t(count) * sizeof(DosMemBlock));
            dos_mem_block_count = count;
            return;
        }
    }
}

void dos_mem_free_owner(uint16_t owner_psp) {
    for (int32_t i = 0; i < dos_mem_block_count; ++i)
        if (dos_mem_blocks[i].used && dos_mem_blocks[i].owner_psp == owner_psp) dos_mem_blocks[i].used = 0;
    // Merging waits until the loop is over, because it removes entries and shifts those behind
    // them.
    dos_mem_merge_free();
    write_chain();
}

void dos_mem_free_at(uint16_t segment) { dos_free(segment); }

void dos_mem_visit(StateVisitor visit, uint64_t* cursor) {
    visit(&dos_current_psp, sizeof dos_current_psp, cursor);
    // The whole table is visited, not just the entries in use, so the amount of data does not
    // depend on the block count.
    visit(dos_mem_blocks, sizeof dos_mem_blocks, cursor);
    visit(&dos_mem_block_count, sizeof dos_mem_block_count, cursor);
    visit(dos_mem_owner_name, sizeof dos_mem_owner_name, cursor);
}
