// A Shell sort of signed word keys into descending order, moving a
// companion array of words along with them.
#pragma once

template <class P> void mod_shell_sort();
