/*
 * Checks the models behind the viewport buttons and text fields without any widget. State is read
 * back through the group's getters, and events are observed by connecting a handler that appends
 * to a local vector. Tests that use a group build their own, so the literal ids in them count from
 * 1.
 */
#include <VqToolsFramework/ViewportUi/ButtonGroup.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::ViewportUi;
    using namespace VqToolsFramework::ViewportUi::Internal;
    using State = Button::State;

    TEST(ButtonGroup, NewIdsFollowTheLargestSoAFreedTopIdComesBack)
    {
        ButtonGroup group;
        EXPECT_EQ(group.AddButton("a.svg"), ButtonId(1));
        EXPECT_EQ(group.AddButton("b.svg", "Bee"), ButtonId(2));
        EXPECT_EQ(group.AddButton("c.svg"), ButtonId(3));
        // With 3 gone the largest id left is 2, so the next button gets 2 + 1 = 3 again.
        group.RemoveButton(ButtonId(3));
        EXPECT_EQ(group.AddButton("c.svg"), ButtonId(3));
        // This leaves 1 and 3, so the next id is 3 + 1 = 4. The gap at 2 is not filled, and its id
        // finds nothing.
        group.RemoveButton(ButtonId(2));
        EXPECT_EQ(group.AddButton("d.svg"), ButtonId(4));
        EXPECT_EQ(group.GetButton(ButtonId(2)), nullptr);
        ASSERT_NE(group.GetButton(ButtonId(1)), nullptr);
        EXPECT_EQ(group.GetButton(ButtonId(1))->m_state, State::Deselected);
        EXPECT_TRUE(group.GetButton(ButtonId(1))->m_name.empty());
        EXPECT_EQ(group.GetButtons().size(), 3u);
    }

    TEST(ButtonGroup, OnlyOneButtonIsHighlightedAndDisabledButtonsCannotBe)
    {
        ButtonGroup group;
        const ButtonId one = group.AddButton("1"), two = group.AddButton("2");
        group.SetHighlightedButton(one);
        group.SetHighlightedButton(two);
        EXPECT_EQ(group.GetButton(one)->m_state, State::Deselected);
        EXPECT_EQ(group.GetButton(two)->m_state, State::Selected);
        EXPECT_EQ(group.GetHighlightedButtonId(), two);

        // Disabling the highlighted button also gives up the highlight, so enabling it later
        // brings it back as Deselected rather than Selected.
        group.SetDisabledButton(two, true);
        EXPECT_EQ(group.GetButton(two)->m_state, State::Disabled);
        EXPECT_EQ(group.GetHighlightedButtonId(), InvalidButtonId);
        group.SetHighlightedButton(two);
        EXPECT_EQ(group.GetButton(two)->m_state, State::Disabled);
        group.SetDisabledButton(two, false);
        EXPECT_EQ(group.GetButton(two)->m_state, State::Deselected);
        EXPECT_EQ(group.GetHighlightedButtonId(), InvalidButtonId);

        // No button has id 9, so the call changes nothing.
        group.SetHighlightedButton(ButtonId(9));
        EXPECT_EQ(group.GetHighlightedButtonId(), InvalidButtonId);
        group.SetHighlightedButton(one);
        group.ClearHighlightedButton();
        EXPECT_EQ(group.GetButton(one)->m_state, State::Deselected);
        EXPECT_EQ(group.GetHighlightedButtonId(), InvalidButtonId);
    }

    TEST(ButtonGroup, ARemovedHighlightedButtonKeepsItsIdUntilAnotherIsHighlighted)
    {
        ButtonGroup group;
        const ButtonId one = group.AddButton("1"), two = group.AddButton("2");
        group.SetHighlightedButton(two);
        group.RemoveButton(two);
        // The highlighted button is already gone, and clearing leaves its remembered id in place.
        // The highlighted id may therefore name a button that the group no longer holds.
        group.ClearHighlightedButton();
        EXPECT_EQ(group.GetHighlightedButtonId(), two);
        group.SetHighlightedButton(one);
        EXPECT_EQ(group.GetHighlightedButtonId(), one);
        EXPECT_EQ(group.GetButton(one)->m_state, State::Selected);
    }

    TEST(ButtonGroup, PressingSignalsTheHandlersWithoutCheckingOrChangingAnything)
    {
        ButtonGroup group;
        const ButtonId one = group.AddButton("1");
        std::vector<VQ::u64> pressed;
        VQ::EventHandler<ButtonId> handler([&pressed](ButtonId id) { pressed.push_back(id.Value()); });
        group.ConnectEventHandler(handler);
        group.PressButton(one);
        // Id 7 was never added, yet the handlers hear it. A handler that needs the button itself
        // has to look the id up.
        group.PressButton(ButtonId(7));
        EXPECT_EQ(pressed, (std::vector<VQ::u64>{ 1, 7 }));
        EXPECT_EQ(group.GetButton(one)->m_state, State::Deselected);
    }

    TEST(TextField, TheLabelComesFirstAndEditsAreSignalled)
    {
        TextField field("Radius", "1.5", TextFieldValidationType::Double);
        EXPECT_EQ(field.m_labelText, "Radius");
        EXPECT_EQ(field.m_fieldText, "1.5");
        // The constructor takes no id, so a field has the invalid one until somebody assigns it.
        EXPECT_EQ(field.m_textFieldId, InvalidTextFieldId);
        std::vector<std::string> edits;
        VQ::EventHandler<VQStd::string> handler([&edits](VQStd::string text) { edits.emplace_back(text.c_str()); });
        field.ConnectEventHandler(handler);
        field.m_textEditedEvent.Signal("2");
        EXPECT_EQ(edits, std::vector<std::string>{ "2" });
    }
} // namespace
