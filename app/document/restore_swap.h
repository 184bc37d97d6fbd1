#pragma once
// Putting a restored set of commands in place of the old one so that a kill at any moment leaves
// exactly one whole set. A journal file beside the folders names the step under way; each step
// can be done again from any point, so a start after a kill carries the swap on to its end:
//   aside  the old files move from the commands folder into the aside folder
//   in     the staged files move into the commands folder (the old ones are all aside)
//   out    a move failed: the new files in the commands folder are deleted
//   back   the old files move back from the aside folder
// Finishing removes the staging and aside folders, then the journal.
#include <string>

struct RestoreSwap {
    std::u16string commands; // the folder the Document reads
    std::u16string staging;  // the new set, whole before the swap starts
    std::u16string aside;    // the old set while the swap runs
    std::u16string journal;  // the step under way; none when missing
};

// Swaps the staged set in. True when it is in; false when the old set is back, or when the
// journal could not be written (the files then stand as the journal says, for the next start).
bool swap_in_staged(const RestoreSwap& swap);

// Carries on a swap a kill cut short, and clears what a staging that never got to the swap
// left. True when no swap is left unfinished.
bool finish_interrupted_swap(const RestoreSwap& swap);
