/*
 * Passes the German source text through the model's translation table and converts the result to a
 * QString.
 */
#include "ui/about/AboutText.h"

#include "model/ArchiveModel.h"
#include "ui/style/QtStrings.h"

namespace loomia {

QString aboutText(const ArchiveModel& model, std::string_view german) {
    return qs(model.tr(german));
}

} // namespace loomia
