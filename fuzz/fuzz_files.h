// Scratch files for harnesses whose parser reads from a folder or a path: one
// fresh folder per fuzzing process, removed at its exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The process's scratch folder, made on first use; aborts when it cannot be.
const std::string& fuzz_scratch_folder();

// Writes the bytes as the named file of the scratch folder (replacing it);
// aborts when the write fails, since the run would test nothing.
std::string fuzz_write_scratch(const char* name, const uint8_t* data, size_t size);
