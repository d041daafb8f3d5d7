// A text page listing the memory manager's block table, scrolled with
// Page Up and Page Down; C clears the high-water word, Esc leaves.
#pragma once

template <class P> void mod_text_prompt_screen();
