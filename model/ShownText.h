#pragma once

#include <string>
#include <string_view>

namespace loomia {

// The one way from a German key to the text a person reads, line by line:
// this desktop's words where the table names places of another desktop
// (PlatformWords), the texts chosen by the language directly (DirectTexts),
// else the text table (AppText).  The English form only when `language` is
// exactly "en".  The model, the views and the update windows all take their
// texts from here.
std::string shownText(std::string_view german, std::string_view language);

} // namespace loomia
