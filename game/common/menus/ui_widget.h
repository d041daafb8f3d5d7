// The interface toolkit's records in emulated memory: the widget record,
// the screen record and the slider's data block, as field offsets.
#pragma once

#include <cstdint>

namespace ui_widget {

// A widget record, 14 bytes.
constexpr uint16_t REC_SIZE = 14;
constexpr uint16_t REC_KIND = 0, REC_DATA = 2, REC_X = 4, REC_Y = 6, REC_RIGHT = 8, REC_BOTTOM = 10;
constexpr uint16_t REC_PRESSED = 12, REC_DISABLED = 13;

// The widget kinds.
constexpr uint8_t KIND_FRAME = 1, KIND_BUTTON = 2, KIND_SLIDER = 3, KIND_SPACER = 4, KIND_TEXT_FIELD = 5;
constexpr uint8_t KIND_RADIO = 6, KIND_QUICK_BUTTON = 7, KIND_CHECK = 8, KIND_SELECT3 = 9, KIND_SELECT4 = 10;

// A screen record.
constexpr uint16_t SCR_TABLE = 0, SCR_COUNT = 2, SCR_FOCUS = 4, SCR_CHOICE_READY = 6, SCR_CHOICE_TAKEN = 8;
constexpr uint16_t SCR_POLL_PERIOD = 10;

// A picture reference: four name bytes, then the far pointer binding writes.
constexpr uint16_t PIC_SIZE = 8, PIC_POINTER = 4;

// A picture's header.
constexpr uint16_t BMP_WIDTH = 0, BMP_HEIGHT = 2, BMP_X = 8, BMP_Y = 10;

// A slider's data block.
constexpr uint16_t SL_TRACK_WIDTH = 0, SL_MIN = 2, SL_MAX = 4, SL_LOW = 6, SL_HIGH = 8, SL_VALUE = 10;
constexpr uint16_t SL_KNOB = 12, SL_BACKGROUND = 14;

// A text field's data block.
constexpr uint16_t TF_WIDTH = 0, TF_MAX_LENGTH = 2;

// The interface buffer, in paragraphs.
constexpr uint16_t UI_BUFFER_PARAGRAPHS = 0x06A4;

}  // namespace ui_widget
