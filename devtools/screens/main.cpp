// screens: renders named view states to PNG files, offscreen.
//
//   screens --out DIR [--lang de|en|both] [--scale 1|2] [NAME...]
//   screens --list
//
// Each file is NAME-LANG.png (NAME-LANG@2x.png at scale 2).  Without
// --scale both scales are written; without names, every screen.
#include "PreviewModel.h"
#include "ScreenRegistry.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/UiEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cstdio>
#include <optional>

using namespace loomia;
using namespace loomia::screens;

namespace {

// Logical pixels of wallpaper left around the view on each side.
constexpr int margin = 24;

// By default both languages are rendered at both scales, and an empty names list means every
// screen.
struct Options {
    QString out;
    QStringList languages{"de", "en"};
    QList<int> scales{1, 2};
    QStringList names;
    bool list = false;
};

int usage() {
    std::fprintf(stderr, "usage: screens --out DIR [--lang de|en|both] [--scale 1|2] [NAME...]\n"
                         "       screens --list\n");
    return 2;
}

// Reads the arguments after the program name; a later --lang or --scale replaces an earlier one.
// An option with no value after it, or any unknown option, falls through to the startsWith check
// and makes the whole parse fail.
std::optional<Options> parse(const QStringList& arguments) {
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--list") {
            options.list = true;
        } else if (argument == "--out" && hasValue) {
            options.out = arguments[++i];
        } else if (argument == "--lang" && hasValue) {
            const QString value = arguments[++i];
            if (value == "both") {
                options.languages = {"de", "en"};
            } else if (value == "de" || value == "en") {
                options.languages = {value};
            } else {
                return std::nullopt;
            }
        } else if (argument == "--scale" && hasValue) {
            const QString value = arguments[++i];
            if (value != "1" && value != "2") {
                return std::nullopt;
            }
            options.scales = {value.toInt()};
        } else if (argument.startsWith("--")) {
            return std::nullopt;
        } else {
            // Anything not starting with -- is taken as a screen name; main checks names against
            // the registry, not this function.
            options.names << argument;
        }
    }
    // --list needs no output folder; every other run does.
    if (!options.list && options.out.isEmpty()) {
        return std::nullopt;
    }
    return options;
}

// A desktop-like background, so translucent surfaces show what they cover.
void paintWallpaper(QPainter& painter, const QRect& rect) {
    // Fills the whole rect with a diagonal three-colour gradient, then lays a glow over it that
    // fades to transparent, centred a quarter across and three tenths down.
    QLinearGradient base(rect.topLeft(), rect.bottomRight());
    base.setColorAt(0, QColor(0x1d, 0x3b, 0x58));
    base.setColorAt(0.55, QColor(0x3a, 0x2a, 0x4f));
    base.setColorAt(1, QColor(0x5a, 0x34, 0x22));
    painter.fillRect(rect, base);
    QRadialGradient glow(rect.width() * 0.25, rect.height() * 0.3,
                         std::max(rect.width(), rect.height()) * 0.5);
    glow.setColorAt(0, QColor(0x4f, 0x9d, 0xc9, 150));
    glow.setColorAt(1, QColor(0x4f, 0x9d, 0xc9, 0));
    painter.fillRect(rect, glow);
}

bool render(const Screen& screen, const QString& language, int scale, const QString& file) {
    // Each picture gets a fresh model, so state set by one screen never reaches the next. The view
    // is declared after the model and is therefore destroyed first.
    PreviewModel preview;
    // The language is set before build, so the view is made in it.
    preview.model()->language.set(language.toStdString());
    ScreenContext context{preview.model(), language};
    std::unique_ptr<QWidget> view = screen.build(context);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    // Let queued refreshes (model bindings) and layouts settle.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    view->ensurePolished();

    // For a 640 by 520 view this gives 688 by 568 logical pixels. At scale 2 the image is 1376 by
    // 1136 pixels, and the device pixel ratio lets painting keep using logical coordinates.
    const QSize logical = view->size() + QSize(2 * margin, 2 * margin);
    QImage image(logical * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    paintWallpaper(painter, QRect(QPoint(), logical));
    view->render(&painter, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image.save(file, "PNG");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Set before any view exists, so every screen is drawn with the dark palette.
    QApplication::setPalette(darkPalette());
    // Pictures are stills: no motion, glass drawn translucent.
    UiEnvironment::override(UiEnvironment{.reduceTransparency = false, .reduceMotion = true});

    const std::optional<Options> options = parse(QCoreApplication::arguments());
    if (!options) {
        return usage();
    }
    // Filled by the ScreenRegistration objects in the state files.
    const std::vector<Screen>& screens = ScreenRegistry::all();
    if (options->list) {
        for (const Screen& screen : screens) {
            std::printf("%-28s %s\n", qPrintable(screen.name), qPrintable(screen.description));
        }
        return 0;
    }
    // Every requested name is checked before the folder is made or any file is written, so one
    // unknown name stops the run early.
    for (const QString& name : options->names) {
        if (std::none_of(screens.begin(), screens.end(), [&](const Screen& s) { return s.name == name; })) {
            std::fprintf(stderr, "screens: no screen named %s (see --list)\n", qPrintable(name));
            return 2;
        }
    }
    if (!QDir().mkpath(options->out)) {
        std::fprintf(stderr, "screens: cannot make %s\n", qPrintable(options->out));
        return 1;
    }
    int failures = 0;
    for (const Screen& screen : screens) {
        // Filtering over the registry keeps registry order, whatever order the names came in, and
        // a name given twice is rendered once.
        if (!options->names.isEmpty() && !options->names.contains(screen.name)) {
            continue;
        }
        for (const QString& language : options->languages) {
            for (const int scale : options->scales) {
                const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
                const QString file =
                    QDir(options->out).filePath(screen.name + "-" + language + suffix + ".png");
                // A failed write is reported and counted, and the remaining pictures are still
                // rendered.
                if (render(screen, language, scale, file)) {
                    std::printf("%s\n", qPrintable(file));
                } else {
                    std::fprintf(stderr, "screens: cannot write %s\n", qPrintable(file));
                    ++failures;
                }
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
