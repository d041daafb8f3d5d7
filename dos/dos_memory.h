// The DOS memory arena: a table of paragraph blocks in address order, which
// is the authority, mirrored after every change into the MCB chain in memory.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

struct DosMemBlock {
    uint16_t first_paragraph;  // its MCB is the paragraph before
    uint16_t paragraphs;       // MCB not counted
    uint8_t used;              // 1 allocated, 0 free
    uint16_t owner_psp;        // meaningful only while used
};

constexpr int DOS_MEM_MAX_BLOCKS = 256;

extern DosMemBlock dos_mem_blocks[DOS_MEM_MAX_BLOCKS];
extern int32_t dos_mem_block_count;
extern uint16_t dos_current_psp;       // owner of new blocks; shared with the file layer
extern uint8_t dos_mem_owner_name[8];  // written into the MCB of a split-off block

// One free block at mcb_paragraph + 1 reaching up to memory_top - 1.
void dos_mem_init(uint16_t mcb_paragraph, uint16_t memory_top);
void dos_mem_set_owner_name(const char* text);

// First fit; 0 when nothing fits (or the split would need a 257th block).
uint16_t dos_mem_alloc_block(uint16_t paragraphs);
bool dos_mem_resize_block(uint16_t segment, uint16_t paragraphs);
uint16_t dos_mem_largest_free();
void dos_mem_merge_free();

// The int 21h forms: allocation reports the largest free block on failure,
// resize the size the block could reach (after absorbing a free neighbour).
uint16_t dos_alloc(uint16_t paragraphs, uint16_t* largest);
bool dos_free(uint16_t segment);
bool dos_resize(uint16_t segment, uint16_t paragraphs, uint16_t* maximum);

// Kept with the arena although nothing here calls them.
void dos_mem_reread_chain(uint16_t first, uint16_t end);
void dos_mem_free_owner(uint16_t owner_psp);
void dos_mem_free_at(uint16_t segment);

void dos_mem_visit(StateVisitor visit, uint64_t* cursor);
