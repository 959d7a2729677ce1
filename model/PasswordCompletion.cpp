/*
 * Keeps decline() out of line; it answers the pending question with none.
 */
#include "model/PasswordCompletion.h"

namespace loomia {

void PasswordCompletion::decline() {
    answer(std::nullopt);
}

} // namespace loomia
