// The dialog provider: the standard alert window as a user answers it (keys, buttons, its text
// field, its look and feel), call-out boxes owning their content, and providers that tests
// install in its place.

#include "editor/EditorTestSupport.h"
#include "support/TestHelpers.h"

#include <ryx_loudness/pages/LoudnessDialogProvider.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ryx
{
namespace
{
// Fixture for the tests that open real windows. Skipping in SetUp keeps the test body from running
// at all, so a machine without a display reports a skip and not a failure.
class DialogProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::hasDisplay())
            GTEST_SKIP() << "no display";
    }
};

// The order of the two buttons matters to the callers: "Ok" comes first and is expected to answer
// 1, "Cancel" comes last and is expected to answer 0.
LoudnessDialogProvider::AlertRequest okCancelRequest()
{
    LoudnessDialogProvider::AlertRequest request;
    request.options = juce::MessageBoxOptions()
                          .withIconType(juce::MessageBoxIconType::WarningIcon)
                          .withTitle("Dialog title")
                          .withMessage("Dialog message")
                          .withButton("Ok")
                          .withButton("Cancel");
    return request;
}

/** While the alert's modal loop runs, `act` gets the window (null when none is modal). */
LoudnessDialogProvider::AlertAnswer runAlertAnswering(const LoudnessDialogProvider::AlertRequest& request,
                                                      std::function<void(juce::AlertWindow*)> act)
{
    // The timer has to be started before runAlert, which does not return until the alert is
    // answered. Its callback then runs from inside the alert's own message loop.
    juce::Timer::callAfterDelay(
        50,
        [act]
        {
            // The cast also gives null when the modal component is some other kind of window, so
            // `act` has to check its argument before using it.
            auto* window = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
            act(window);
            // A window that the action did not close ends with -1 a second later: never hang.
            juce::Timer::callAfterDelay(1000,
                                        [ref = juce::Component::SafePointer<juce::Component>(window)]
                                        {
                                            // This timer can fire after the alert was answered and
                                            // its window deleted. The safe pointer is null by then
                                            // and nothing happens.
                                            if (ref != nullptr && ref->isCurrentlyModal())
                                                ref->exitModalState(-1);
                                        });
        });
    LoudnessDialogProvider provider;
    return provider.runAlert(request);
}

// Looks at direct children only and matches the whole text, case included. When it returns null
// the callers click nothing, so the alert ends with -1 and the case fails on its result.
juce::TextButton* findButton(juce::Component& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// Answers at once from `answer` without opening a window, which lets the override test run without
// a display. `alerts` and `lastTitle` record what reached it.
struct CountingProvider : LoudnessDialogProvider
{
    AlertAnswer runAlert(const AlertRequest& request) override
    {
        ++alerts;
        lastTitle = request.options.getTitle();
        return {answer, {}};
    }
    int alerts = 0;
    int answer = 0;
    juce::String lastTitle;
};
} // namespace

TEST_F(DialogProviderTest, AlertWindowShowsTheRequestAndMapsKeysAndButtonsToResults)
{
    struct Case
    {
        const char* what;
        std::function<void(juce::AlertWindow&)> act;
        int expected;
    };
    // Keys go through the Component interface, where keyPressed is public, and virtual dispatch
    // still reaches the alert window's own handling. triggerClick is asynchronous: the click is
    // delivered by the modal loop after the action has returned.
    const Case cases[] = {
        {"Return presses the first button",
         [](juce::AlertWindow& w)
         { static_cast<juce::Component&>(w).keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); },
         1},
        {"Escape presses the last button",
         [](juce::AlertWindow& w)
         { static_cast<juce::Component&>(w).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); },
         0},
        {"a click on Cancel",
         [](juce::AlertWindow& w)
         {
             if (auto* button = findButton(w, "Cancel"))
                 button->triggerClick();
         },
         0},
        {"a click on Ok",
         [](juce::AlertWindow& w)
         {
             if (auto* button = findButton(w, "Ok"))
                 button->triggerClick();
         },
         1},
    };
    // Declared outside the loop so that it outlives each window that uses it.
    juce::LookAndFeel_V4 lookAndFeel;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto request = okCancelRequest();
        request.lookAndFeel = &lookAndFeel;
        // A failed ASSERT inside the lambda leaves only the lambda, not the test. This flag lets
        // the test body notice that the action never got a window.
        bool seen = false;
        const auto answer = runAlertAnswering(request,
                                              [&](juce::AlertWindow* window)
                                              {
                                                  ASSERT_NE(window, nullptr);
                                                  seen = true;
                                                  EXPECT_EQ(window->getName(), "Dialog title");
                                                  EXPECT_EQ(window->getNumButtons(), 2);
                                                  EXPECT_EQ(&window->getLookAndFeel(), &lookAndFeel);
                                                  EXPECT_TRUE(window->isShowing());
                                                  // Runs last because it may end the alert; the checks
                                                  // above need the window still open.
                                                  c.act(*window);
                                              });
        EXPECT_TRUE(seen);
        EXPECT_EQ(answer.result, c.expected);
        // The request named no text field, so there is no text to return.
        EXPECT_TRUE(answer.text.isEmpty());
    }
}

TEST_F(DialogProviderTest, AlertTextFieldStartsWithItsTextAndReturnsWhatTheUserTyped)
{
    auto request = okCancelRequest();
    // The same name is the key by which getTextEditor finds the field below.
    request.textFieldName = "name";
    request.textFieldInitial = "My preset";
    const auto answer = runAlertAnswering(
        request,
        [](juce::AlertWindow* window)
        {
            ASSERT_NE(window, nullptr);
            auto* editor = window->getTextEditor("name");
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->getText(), "My preset");
            // The field is the window's focused component. Other test processes share the X
            // server and may take the window's focus away (the window then remembers the field),
            // or take it before the window had it once: a component takes the focus only in the
            // active window, so the window is then activated as a user's click would, and the
            // focus it gains must land on the field.
            auto* peer = window->getPeer();
            ASSERT_NE(peer, nullptr);
            const auto fieldHasFocus = [editor, peer]
            { return editor->hasKeyboardFocus(false) || peer->getLastFocusedSubcomponent() == editor; };
            // Waiting here does not use up the one-second limit in runAlertAnswering, since that
            // timer starts only after this action returns.
            for (int attempt = 0; attempt < 10 && !fieldHasFocus(); ++attempt)
            {
                window->toFront(true);
                test::pumpUntil(fieldHasFocus, 500);
            }
            EXPECT_TRUE(fieldHasFocus());
            // "My preset" has 9 characters and the range's end is exclusive, so 0 to 9 is the
            // whole text. setText replaces everything whatever is selected, so the selection needs
            // its own check.
            EXPECT_EQ(editor->getHighlightedRegion(), juce::Range<int>(0, 9))
                << "typing replaces the proposed text";
            editor->setText("Renamed");
            static_cast<juce::Component*>(window)->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        });
    EXPECT_EQ(answer.result, 1);
    EXPECT_EQ(answer.text, "Renamed");
}

TEST_F(DialogProviderTest, CallOutBoxOwnsItsContentAndNeedsSome)
{
    LoudnessDialogProvider provider;
    EXPECT_EQ(provider.launchCallOut(nullptr, {100, 100, 20, 20}, nullptr), nullptr);

    auto selector = provider.createColourSelector(juce::ColourSelector::showColourAtTop);
    ASSERT_NE(selector, nullptr);
    selector->setSize(300, 400);
    // Taken before the move below, which leaves `selector` empty.
    juce::Component::SafePointer<juce::Component> content(selector.get());
    auto* box = provider.launchCallOut(std::move(selector), {100, 100, 20, 20}, nullptr);
    ASSERT_NE(box, nullptr);
    juce::Component::SafePointer<juce::Component> boxRef(box);
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(box->isParentOf(content));
    EXPECT_TRUE(box->isOnDesktop());

    box->dismiss();
    // The box goes away through the message loop, not inside dismiss(), so messages are run for up
    // to 50 rounds of 10 ms, about half a second, stopping as soon as it is gone.
    for (int i = 0; i < 50 && boxRef != nullptr; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_EQ(boxRef, nullptr);
    EXPECT_EQ(content, nullptr); // deleted with its box
}

// Uses no fixture because no window is opened.
TEST(DialogProviderOverride, InstalledProvidersNestAndRestoreTheStandardOne)
{
    auto& standard = LoudnessDialogProvider::current();
    // Declared before the overrides that refer to them, so they are destroyed after them.
    CountingProvider outer, inner;
    {
        const LoudnessDialogProvider::ScopedOverride useOuter(outer);
        EXPECT_EQ(&LoudnessDialogProvider::current(), &outer);
        {
            const LoudnessDialogProvider::ScopedOverride useInner(inner);
            // `outer` keeps its default answer of 0, so the result alone tells which provider
            // replied: 1 here, 0 once the inner override has ended.
            inner.answer = 1;
            EXPECT_EQ(LoudnessDialogProvider::current().runAlert(okCancelRequest()).result, 1);
        }
        EXPECT_EQ(&LoudnessDialogProvider::current(), &outer);
        EXPECT_EQ(LoudnessDialogProvider::current().runAlert(okCancelRequest()).result, 0);
    }
    EXPECT_EQ(&LoudnessDialogProvider::current(), &standard);
    // One alert each shows that the nested call was not passed on to `outer` as well.
    EXPECT_EQ(inner.alerts, 1);
    EXPECT_EQ(outer.alerts, 1);
    EXPECT_EQ(outer.lastTitle, "Dialog title");
}
} // namespace ryx
