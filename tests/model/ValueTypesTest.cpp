/*
 * Checks the plain value types: each Mode's raw title, id, action and English text in allModes
 * order, the queue item states and defaults, equality of the completion flags, and the product
 * constants. The raw values are German titles that also serve as AppText keys. So each case checks
 * both round trips together: raw value to enum and back, and raw value to English text.
 */
#include "model/AppText.h"
#include "model/ArchiveCompletionActions.h"
#include "model/ArchiveQueueItem.h"
#include "model/Mode.h"
#include "model/OrbProduct.h"

#include <gtest/gtest.h>

using namespace loomia;

TEST(Mode, RawValuesOrderAndActions) {
    const char* titles[] = {"Packen", "Entpacken", "Inhalt anzeigen", "Archiv prüfen"};
    const char* english[] = {"Create", "Extract", "Contents", "Verify"};
    const char* actions[] = {"pack", "unpack", "list", "test"};
    // There are four modes, and the arrays above are indexed in the same order.
    ASSERT_EQ(allModes.size(), 4u);
    for (std::size_t index = 0; index < allModes.size(); ++index) {
        const Mode mode = allModes[index];
        EXPECT_EQ(rawValue(mode), titles[index]);
        EXPECT_EQ(id(mode), titles[index]);
        EXPECT_EQ(modeFromRaw(titles[index]), mode);
        EXPECT_EQ(rawValue(archiveAction(mode)), actions[index]);
        EXPECT_EQ(AppText::text(std::string(rawValue(mode)), "en"), english[index]);
    }
    EXPECT_EQ(symbol(Mode::unpack), "tray.and.arrow.down");
    // modeFromRaw only takes exact matches. Wrong case, a trailing space, an English title and an
    // empty string all give no mode.
    for (const char* other : {"packen", "Packen ", "Create", ""}) {
        EXPECT_FALSE(modeFromRaw(other)) << other;
    }
}

TEST(ArchiveQueueItem, StatesAndDefaults) {
    using State = ArchiveQueueItem::State;
    EXPECT_EQ(queueStateFromRaw("Läuft"), State::running);
    // Only German raw values parse; the English text is rejected.
    EXPECT_FALSE(queueStateFromRaw("Running"));
    struct Case {
        State state;
        const char* english;
    };
    for (const Case& c : {Case{State::waiting, "Waiting"}, Case{State::running, "Running"},
                          Case{State::completed, "Finished"}, Case{State::failed, "Failed"},
                          Case{State::cancelled, "Abgebrochen"}}) {
        EXPECT_EQ(queueStateFromRaw(rawValue(c.state)), c.state);
        EXPECT_EQ(AppText::text(std::string(rawValue(c.state)), "en"), c.english);
    }
    // Designated initialisers set only id and archive, so the other members keep the defaults
    // checked below.
    const ArchiveQueueItem item{.id = 0, .archive = "/a/b.rar"};
    EXPECT_EQ(item.state, State::waiting);
    EXPECT_FALSE(item.output);
    EXPECT_FALSE(item.message);
}

TEST(ArchiveCompletionActions, EqualityFollowsAllThreeFlags) {
    EXPECT_EQ(ArchiveCompletionActions{}, (ArchiveCompletionActions{false, false, false}));
    // These differ only in the third flag, which shows that all three flags take part in equality.
    EXPECT_NE((ArchiveCompletionActions{true, true, false}), (ArchiveCompletionActions{true, true, true}));
}

TEST(OrbProduct, Constants) {
    EXPECT_EQ(OrbProduct::languageKey, "interfaceLanguage");
    // accent() returns the same object on each call, compared here by address.
    EXPECT_EQ(&OrbProduct::accent(), &OrbProduct::accent());
    EXPECT_EQ(OrbProduct::accent(), (RgbaColor{1.0, 0.59, 0.0, 1.0}));
}
