#pragma once

namespace oak {

// Unicode simple case folding (one code point to one) for Basic Latin,
// Latin-1, Latin Extended-A and -B, Latin Extended Additional, Greek and
// Coptic, Cyrillic and its Supplement, fullwidth Latin, and the Kelvin, Ohm
// and Angstrom signs. Everything else folds to itself: other scripts, Greek
// Extended, and the Turkic dotted/dotless i, which has no simple folding.
char32_t fold_case(char32_t c);

}  // namespace oak
