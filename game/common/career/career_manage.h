// The main menu's screen of the stored career boxers: stepping through
// them, a new boxer from the editor, deletion, the records table, and a
// boxer saved to or loaded from an exchange file.
#pragma once

template <class P> void career_manage_screen();
