// The about page and the licences sheet.
#include "ScreenRegistry.h"
#include "ui/about/InfoView.h"
#include "ui/licenses/LicensesView.h"
#include "ui/main/ContentView.h"

namespace loomia::screens {

namespace {

// The whole page, tall enough to show every card.
std::unique_ptr<QWidget> about(ScreenContext& context) {
    context.model->showInfo.set(true);
    auto view = std::make_unique<InfoView>(context.model);
    // heightForWidth gives the inner widget's full height at 900 wide, so the view is tall enough
    // to show all its content without scrolling.
    view->resize(900, view->widget()->heightForWidth(900));
    return view;
}

std::unique_ptr<QWidget> licenses(ScreenContext& context) {
    // The licences sheet sits over the about page, so both flags are set before the main content
    // view is built over them.
    context.model->showInfo.set(true);
    context.model->showLicenses.set(true);
    auto view = std::make_unique<ContentView>(context.model);
    view->resize(1000, 780);
    return view;
}

std::unique_ptr<QWidget> licensesMissing(ScreenContext& context) {
    // The resource folder given here does not exist, so the sheet is drawn without any licence
    // texts.
    return std::make_unique<LicensesView>(context.model, QStringLiteral("/nonexistent-resources"));
}

// Each object appends its screen to the registry during static initialisation, and the tool lists
// the screens in that order.
const ScreenRegistration aboutPage{Screen{
    .name = QStringLiteral("about"),
    .description = QStringLiteral("about page, whole scroll content"),
    .build = about,
}};
const ScreenRegistration licensesSheet{Screen{
    .name = QStringLiteral("licenses"),
    .description = QStringLiteral("main window with the licences sheet over the about page"),
    .build = licenses,
}};
const ScreenRegistration licensesWithoutTexts{Screen{
    .name = QStringLiteral("licenses-missing"),
    .description = QStringLiteral("licences sheet without its licence folder"),
    .build = licensesMissing,
}};

} // namespace

} // namespace loomia::screens
