// Checks of saved state for tests that damage it: where the entries of a
// chunk lie, and where two instances' sounds differ.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class Synth;

// A bank or program chunk walked section by section (the programs inside a
// bank's 'PROG' sections too), each module section's entries laid out by the
// kinds of its module class's parameters, as the section reader takes them:
// the offset of the length word of every list entry of the sections the
// synth knows (its module rows, the tuning); sections it does
// not know, and entries after a length that cannot be followed, are passed over.
std::vector<std::size_t> listLengthWords(Synth& synth, const std::vector<unsigned char>& chunk);

// Where two instances of one product differ in what a saved song keeps of
// their sound: every host parameter, and every set of every module row and
// of the tuning, except the per-instrument settings (program numbers,
// lists and preset paths, which a bank load points at the current library).
// Empty when they are the same.
std::string soundDifference(Synth& a, Synth& b);
