// The head object record and the model face, as the scene modules read them.
#pragma once

#include <cstdint>

// An object record, 2256 bytes, sized for 105 faces and 70 vertices (never
// checked against the model's counts). Masks are 32-bit, cell c in bit 31 - c.
namespace scene_object {
constexpr uint16_t RECORD = 0x8D0;  // its size in bytes
constexpr uint16_t vertex_count = 0x000, face_count = 0x002, wanted_frame = 0x004, frame = 0x006;
constexpr uint16_t model_data = 0x008;  // far pointer to the model's file
constexpr uint16_t frame_table = 0x00C, face_list = 0x00E;  // DS offsets
constexpr uint16_t face_all_mask = 0x010, face_any_mask = 0x1B4, vertex_any_mask = 0x358;
constexpr uint16_t face_front_any = 0x470, face_front_all = 0x4D9, vertex_needed = 0x542;  // bytes, per view
constexpr uint16_t face_order = 0x588, face_depth = 0x65A, vertices = 0x72C;

// A model face, 18 bytes.
constexpr uint16_t FACE = 18, face_kind = 0x0A, face_vertex_count = 0x0B, face_vertex_numbers = 0x0C;
constexpr uint16_t FRAME = 8;     // a frame table entry: the vertex block's offset first
constexpr uint16_t VERTEX = 6;
constexpr int16_t LAST_MODEL = 16;
}  // namespace scene_object
