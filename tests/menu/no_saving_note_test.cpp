// The menu's note for a game that cannot save its progress.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "engine/runtime.hpp"
#include "menu/menu.hpp"
#include "app/screens.hpp"
#include "store/settings.hpp"
#include "tests/support/fixture.hpp"

namespace tf {
namespace {

struct Menu {
    std::vector<DrawCommand> draws;  // of the last frame
    std::string font;                // the current font after it
};

// The menu after a few frames, with the given store.
Menu menu_draws(std::shared_ptr<SettingsStore> store) {
    Services s = test::services();
    s.settings = std::move(store);
    s.sprites = SpriteBook::load(default_asset_dir() / "sprites.manifest");
    Runtime rt(std::move(s));
    register_screens(rt);
    rt.open_screen(kMenuScreen);
    for (int i = 0; i < 40; ++i) rt.step({});
    return {rt.last_frame().draws, rt.font()};
}

int notes(const std::vector<DrawCommand>& draws, const char* note = kNoSavingNote) {
    int n = 0;
    for (const DrawCommand& d : draws)
        if (const auto* t = std::get_if<DrawText>(&d); t && t->text == note) ++n;
    return n;
}

TEST(NoSavingNote, TheMenuShowsItOnlyWhileProgressCannotBeSaved) {
    test::TempDir dir;
    const Menu saving = menu_draws(std::make_shared<SettingsStore>(dir.path()));
    EXPECT_EQ(notes(saving.draws), 0) << "a folder that saves";

    SettingsOptions quiet;
    quiet.report = [](const std::string&) {};
    const Menu unsaved = menu_draws(SettingsStore::without_folder("no folder", quiet));
    EXPECT_EQ(notes(unsaved.draws), 1);
    EXPECT_EQ(unsaved.draws.size(), saving.draws.size() + 1) << "the note and nothing else is added";
    EXPECT_EQ(unsaved.font, saving.font) << "the current font stays as the other entities left it";
    for (const DrawCommand& d : unsaved.draws)
        if (const auto* t = std::get_if<DrawText>(&d); t && t->text == kNoSavingNote) {
            EXPECT_EQ(t->font, "fnt_3");
            EXPECT_GE(t->x, 0);
            EXPECT_LT(t->y, 120) << "above the title";
        }
}

// A folder the game cannot lock still saves; the menu says it is not locked.
TEST(NoSavingNote, AFolderThatCannotBeLockedIsNamedInTheNote) {
    test::TempDir dir;
    SettingsOptions quiet;
    quiet.report = [](const std::string&) {};
    auto store = std::make_shared<SettingsStore>(dir.path(), quiet);
    store->warn_unlocked("cannot lock the settings folder (twofold.lock: No locks available)");
    EXPECT_TRUE(store->saving());
    const Menu menu = menu_draws(store);
    EXPECT_EQ(notes(menu.draws, kNoLockNote), 1);
    EXPECT_EQ(notes(menu.draws), 0);
}

}  // namespace
}  // namespace tf
