// Frame builders: turn a card's video memory into the 320x200 picture of DAC
// indexes that the front end shows. Each writes all 64000 bytes of the frame
// and changes no machine state.
#pragma once

#include <cstdint>

constexpr int FRAME_WIDTH = 320;
constexpr int FRAME_HEIGHT = 200;
constexpr int FRAME_SIZE = FRAME_WIDTH * FRAME_HEIGHT;

// The planar modes (0Dh, 0Eh, 10h, 12h): the top-left 320x200 dots.
void vga_planar_frame(uint8_t* frame);

// CGA modes 4-6 from the 16 KB at B8000h.
void cga_frame(uint8_t* frame);

// Tandy 16-colour modes 8 and 9 from the CRT page in the top of main memory.
void tandy_frame(uint8_t* frame);
