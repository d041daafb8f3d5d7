// The three attributes of a boxer kept in balance with its level, and the
// fight factors made from them.
#pragma once

template <class P> void career_balance_attributes();
template <class P> void career_set_fight_factors();
