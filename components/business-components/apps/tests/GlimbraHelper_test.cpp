#include "KestromApps/GlimbraHelper.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GlimbraFixture.h"
#include "KestromApps/GlimbraReporter.h"

namespace {

using apps_test::GlimbraFixture;

class GlimbraHelperTest : public GlimbraFixture {};

TEST_F(GlimbraHelperTest, ShortcutTextsFallBackToTheirDefaults) {
    store->setString("⌥ A", std::string(GlimbraShortcutAreaAnnotatePublicKey));
    store->setString("", std::string(GlimbraShortcutRecordingPublicKey));
    const std::pair<int64_t, std::string> cases[] = {
        {0, "⌥ A"}, {1, "⌘ ⌃ C"}, {2, "⌘ ⌃ R"}, {3, "⌘ ⌃ H"}, {4, "⌘ ⇧ V"}, {9, ""}, {-1, ""}};
    for (const auto& [action, text] : cases) {
        EXPECT_EQ(helper().shortcutDisplayForAction(action), text) << action;
    }
}

TEST_F(GlimbraHelperTest, URLsCarryExactlyOneTrimmedSource) {
    struct Case {
        std::string built;
        std::string expected;
    };
    const Case cases[] = {
        {GlimbraHelper::URLForAction(7), "glimbra://open/history"},
        {GlimbraHelper::URLForAction(GlimbraActionScrollingCapture, "menubar"),
         "glimbra://capture/scrolling?source=menubar"},
        {GlimbraHelper::URLForAction(GlimbraActionRecording, " \n "), "glimbra://record/screen"},
        {GlimbraHelper::settingsURL("  dock\n"), "glimbra://settings?source=dock"},
        {GlimbraHelper::qan_URLByAppendingSource(
             "new", "glimbra://settings?SOURCE=old&tab=clipboard&Source=x"),
         "glimbra://settings?tab=clipboard&source=new"},
        {GlimbraHelper::clipboardSettingsURLFromSource("a&b c=d"),
         "glimbra://settings?tab=clipboard&source=a%26b%20c%3Dd"},
        {GlimbraHelper::qan_URLByAppendingSource("s", ""), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.built, c.expected);
    }
}

TEST_F(GlimbraHelperTest, SwitchesReadTheirPublicValues) {
    EXPECT_FALSE(helper().isShortcutsEnabled());
    struct Case {
        std::optional<std::string> stored;
        bool clipboard;
    };
    const Case cases[] = {{std::nullopt, true}, {"", true}, {"1", true}, {"0", false}};
    for (const Case& c : cases) {
        if (c.stored) {
            store->setString(*c.stored, std::string(GlimbraClipboardEnabledPublicKey));
        }
        EXPECT_EQ(helper().isClipboardEnabled(), c.clipboard) << c.stored.value_or("<absent>");
    }
}

TEST_F(GlimbraHelperTest, SwitchingStoresAnnouncesAndPullsTheProgramUp) {
    installGlimbra();
    helper().setShortcutsEnabled(true, false);
    EXPECT_TRUE(helper().isShortcutsEnabled());
    EXPECT_EQ(opens(), 0u);
    helper().setShortcutsEnabled(false);
    EXPECT_EQ(store->getStringForKey(std::string(GlimbraShortcutsEnabledPublicKey)), "0");
    EXPECT_EQ(opens(), 0u);
    helper().setShortcutsEnabled(true);
    EXPECT_EQ(opens(), 1u);
    EXPECT_EQ(posts, (std::vector<std::string>{
                         R"(com.velmora.qan.rizazirara.shortcuts.enable.intent {"enabled":"1"})",
                         R"(com.velmora.qan.rizazirara.shortcuts.enable.intent {"enabled":"0"})",
                         R"(com.velmora.qan.rizazirara.shortcuts.enable.intent {"enabled":"1"})"}));
    EXPECT_TRUE(logs.contains(2, "setShortcutsEnabled: 1 pullUp=1"));
}

TEST_F(GlimbraHelperTest, SnapshotIsStoredAndAnnouncedAsTexts) {
    helper().publishShortcutsSnapshotEnabled(true, "A", std::nullopt, "R", "H", "V", false);
    EXPECT_EQ(store->getStringForKey(std::string(GlimbraShortcutScrollingCapturePublicKey)), "");
    EXPECT_EQ(store->getStringForKey(std::string(GlimbraShortcutHistoryPublicKey)), "H");
    EXPECT_EQ(store->getStringForKey(std::string(GlimbraClipboardEnabledPublicKey)), "0");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0],
              "com.velmora.qan.rizazirara.shortcuts.changed "
              R"({"areaAnnotate":"A","clipboard":"V","clipboardEnabled":"0","enabled":"1",)"
              R"("history":"H","recording":"R","scrollingCapture":""})");
    EXPECT_TRUE(logs.contains(2, "publishShortcuts: enabled=1 area=A scroll= record=R"));
}

TEST_F(GlimbraHelperTest, TheProgramIsFoundInOrderOfPlaces) {
    EXPECT_EQ(helper().rizaziraraAppURL(), std::nullopt);
    EXPECT_EQ(workspace->calls,
              (std::vector<std::string>{"lookup com.velmora.qanmac.rizazirara",
                                        "lookup com.velmora.qanmac.rizazirara.debug"}));
    installGlimbra();
    EXPECT_EQ(helper().rizaziraraAppURL(), glimbraApp);
    std::string nested = (storeExe.parent_path() / "Glimbra.app").string();
    apps_test::writeBundle(nested, GlimbraBundleIdentifier);
    EXPECT_EQ(helper().rizaziraraAppURL(), nested);

    ownBundleId = GlimbraDebugBundleIdentifier;
    storeExe = root.path() / "Dev/Glimbra.app/Contents/MacOS/Glimbra";
    GlimbraHelper own(environment());
    EXPECT_EQ(own.rizaziraraAppURL(), (root.path() / "Dev/Glimbra.app").string());
}

TEST_F(GlimbraHelperTest, URLsOpenWithTheProgramOrTheDefaultHandler) {
    helper().openHistory();
    installGlimbra();
    helper().openAction(GlimbraActionClipboard, "menubar");
    workspace->openError = "no display";
    helper().openClipboardSettingsFromSource(std::nullopt);
    std::vector<std::string> urls;
    for (const auto& call : workspace->calls) {
        if (call.rfind("url ", 0) == 0) urls.push_back(call);
    }
    EXPECT_EQ(urls, (std::vector<std::string>{
                        "url glimbra://open/history with default handler",
                        "url glimbra://open/clipboard?source=menubar with " + glimbraApp,
                        "url glimbra://settings?tab=clipboard with " + glimbraApp}));
    EXPECT_TRUE(
        logs.contains(4, "openURL failed: glimbra://settings?tab=clipboard error=no display"));
}

TEST(GlimbraReporter, EventsCarryTheVirtualAppAndNormalisedSource) {
    std::vector<std::pair<std::string, nlohmann::json>> sent;
    GlimbraReporter reporter([&](const std::string& code, const nlohmann::json& params) {
        sent.emplace_back(code, params);
    });
    reporter.reportShowAppFromSource(" menubar_panel ", "");
    reporter.reportShowAppFromSource(std::nullopt, "scrolling");
    reporter.reportToggleStatus(1, "", "settings");
    reporter.reportToggleStatus(0, "shortcuts", std::nullopt);
    reporter.reportEventCode("", {});
    ASSERT_EQ(sent.size(), 3u);
    nlohmann::json first = GlimbraReporter::virtualAppParams();
    first["open_cardid"] = "menubar";
    EXPECT_EQ(sent[0], std::make_pair(std::string("show_app"), first));
    EXPECT_EQ(sent[1].second["open_cardid"], "unknown");
    EXPECT_EQ(sent[1].second["feature"], "scrolling");
    EXPECT_EQ(sent[2].first, "toggle_status");
    EXPECT_EQ(sent[2].second["status"], 0);
    EXPECT_EQ(sent[2].second["source_scene"], "");
    EXPECT_EQ(sent[2].second["appid"], "11111112");
}

}  // namespace
