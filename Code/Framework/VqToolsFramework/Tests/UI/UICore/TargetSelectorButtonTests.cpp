/*
 * Clicks a target selector button, answers the menu it opens, and checks the button text, the menu
 * entries and the ids that reach the remote tools service. A fake service registers itself for its
 * lifetime and holds both the input of a test (known targets and the desired one) and its output
 * (the chosen ids in order). A popup's answer is set up before the click, because the open menu
 * runs its own event loop inside that click. The tool bar action that creates such buttons is
 * checked against the same fake.
 */
#include <VqToolsFramework/UI/UICore/TargetSelectorButton.h>

#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <VqCore/Interface/Interface.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using VqFramework::RemoteToolsEndpointInfo;
    using VqToolsFramework::TargetSelectorButton;
    using VqToolsFramework::TargetSelectorButtonAction;

    // The fake expects exactly this value when a button registers its connection handler, so a
    // button built with another key fails there.
    constexpr VQ::u32 Key = 0x1234;

    // The persistent id is what the menu shows in hex and what the service receives as the choice:
    // 0x1A appears as "(1a)". The network id decides whether a target can be reached: the tests
    // expect one with 0xFFFFFFFF to be left out.
    RemoteToolsEndpointInfo Target(const char* name, VQ::u32 persistentId, VQ::u32 networkId)
    {
        RemoteToolsEndpointInfo info;
        info.m_displayName = name;
        info.m_persistentId = persistentId;
        info.m_networkId = networkId;
        return info;
    }

    // Declare it before the button or action in a test: locals are destroyed in reverse order, so
    // the service is then still registered while the button goes away.
    class FakeRemoteTools : public VqFramework::IRemoteTools
    {
    public:
        FakeRemoteTools() { VQ::Interface<VqFramework::IRemoteTools>::Register(this); }
        ~FakeRemoteTools() override { VQ::Interface<VqFramework::IRemoteTools>::Unregister(this); }

        const VqFramework::ReceivedRemoteToolsMessages* GetReceivedMessages(VQ::u32) const override { return nullptr; }
        void ClearReceivedMessages(VQ::u32) override {}
        RemoteToolsEndpointInfo GetEndpointInfo(VQ::u32, VQ::u32) const override { return {}; }
        bool IsEndpointOnline(VQ::u32, VQ::u32) const override { return false; }
        void SendRemoteToolsMessage(const RemoteToolsEndpointInfo&, const VqFramework::RemoteToolsMessage&) override {}

        void AddTargetConnectedHandler(VQ::u32 key, VQ::EventHandler<bool>& handler) override
        {
            EXPECT_EQ(key, Key);
            // Connecting the caller's handler to a public event lets a test play the part of the
            // network by calling Signal.
            handler.Connect(m_connected);
        }
        void EnumerateTargets(VQ::u32, VQStd::unordered_map<VQ::u32, RemoteToolsEndpointInfo>& targets) override
        {
            for (const auto& target : m_targets)
            {
                // The map is keyed by persistent id, so two targets with the same id would
                // collapse into one, and the order of m_targets does not reach the caller.
                targets[target.m_persistentId] = target;
            }
        }
        // Only records the id. The desired target stays what the test has put into m_desired, so a
        // choice alone does not change the button's text.
        void SetDesiredTarget(VQ::u32, VQ::u32 persistentId) override { m_chosenIds.push_back(persistentId); }
        RemoteToolsEndpointInfo GetDesiredTarget(VQ::u32) override { return m_desired; }
        // Online for every id, so a target left out of the menu was not left out because of this
        // answer.
        bool IsTargetOnline(VQ::u32, VQ::u32) override { return true; }

        VQ::Event<bool> m_connected;
        std::vector<RemoteToolsEndpointInfo> m_targets;
        RemoteToolsEndpointInfo m_desired;
        std::vector<VQ::u32> m_chosenIds;
    };

    class TargetSelectorButtonTest : public VqTest::EditorTest
    {
    protected:
        //! Clicks the button and answers its menu with the entry of that text; returns every entry's text.
        static std::vector<std::string> PopupAndChoose(TargetSelectorButton& button, const QString& choice)
        {
            std::vector<std::string> texts;
            // Must come before the click below, which does not return until the menu is closed.
            // For the same reason the lambda may capture the locals by reference.
            VqTest::AnswerNextPopup([&](QWidget* window)
            {
                auto* menu = qobject_cast<QMenu*>(window);
                ASSERT_NE(menu, nullptr);
                QAction* chosen = nullptr;
                for (QAction* action : menu->actions())
                {
                    texts.push_back(VqTest::MnemonicShows(action->text()).toStdString());
                    // Compares the text as the user sees it, after mnemonic handling, and keeps
                    // looping after a match so that the returned list is complete.
                    chosen = VqTest::MnemonicShows(action->text()) == choice ? action : chosen;
                }
                if (chosen)
                {
                    // Return triggers the active entry, so the entry has to be made active first.
                    menu->setActiveAction(chosen);
                    QTest::keyClick(menu, Qt::Key_Return);
                }
                else
                {
                    // With no matching entry the menu still has to close, or the click that opened
                    // it would never return.
                    menu->close();
                }
            });
            QTest::mouseClick(&button, Qt::LeftButton);
            return texts;
        }
    };

    // No fake is created here, so the service lookup finds nothing. The button has no text, and
    // its menu still opens.
    TEST_F(TargetSelectorButtonTest, WithoutTheServiceTheMenuOnlyExplainsAndNothingIsChosen)
    {
        TargetSelectorButton button{ VQ::Crc32(Key) };
        button.show();
        EXPECT_EQ(button.text(), "");
        EXPECT_EQ(button.toolTip(), "Click to change target");
        EXPECT_GE(button.minimumWidth(), 128);
        // The note is a widget entry without text, then the clearing entry.
        EXPECT_EQ(PopupAndChoose(button, QString::fromUtf8("断开")), (std::vector<std::string>{ "", "断开" }));
        TargetSelectorButtonAction action{ VQ::Crc32(Key) };
        EXPECT_FALSE(action.HasTarget());
        // There is nothing to compare afterwards: the call only has to return when no service is
        // registered.
        action.ConnectToFirstTargetIfNotConnected();
    }

    // Two things feed the text: the desired target and the last connection signal. The hex id in
    // brackets appears only after a signal of true.
    TEST_F(TargetSelectorButtonTest, TheTextFollowsTheChosenTargetAndItsConnection)
    {
        FakeRemoteTools remote;
        TargetSelectorButton button{ VQ::Crc32(Key) };
        EXPECT_EQ(button.text(), QString::fromUtf8("目标: 无"));
        remote.m_desired = Target("Robot", 0x1A, 5);
        button.UpdateStatus();
        EXPECT_EQ(button.text(), QString::fromUtf8("目标: Robot"));
        remote.m_connected.Signal(true);
        EXPECT_EQ(button.text(), QString::fromUtf8("目标: Robot (1a)"));
        // m_desired still names Robot here, so the text falls back to none because of the signal
        // alone.
        remote.m_connected.Signal(false);
        EXPECT_EQ(button.text(), QString::fromUtf8("目标: 无"));
        remote.m_desired = Target("", 0x1A, 5);
        remote.m_connected.Signal(true);
        EXPECT_EQ(button.text(), QString::fromUtf8("目标: 无")) << "a target without name counts as none";
    }

    TEST_F(TargetSelectorButtonTest, TheMenuListsReachableTargetsAndTheChoiceGoesToTheService)
    {
        FakeRemoteTools remote;
        // Local has the network id 0xFFFFFFFF, so the list expected below has an entry for Robot
        // but none for "Local (2b)".
        remote.m_targets = { Target("Robot", 0x1A, 5), Target("Local", 0x2B, 0xFFFFFFFF) };
        TargetSelectorButton button{ VQ::Crc32(Key) };
        button.show();
        EXPECT_EQ(PopupAndChoose(button, "Robot (1a)"), (std::vector<std::string>{ "断开", "Robot (1a)" }));
        PopupAndChoose(button, QString::fromUtf8("断开"));
        // The clearing entry is sent as id 0, after the 0x1A of the first popup.
        EXPECT_EQ(remote.m_chosenIds, (std::vector<VQ::u32>{ 0x1A, 0 }));
        // The menu has been opened twice by now. Entries parented to the button would still be
        // found as its children.
        EXPECT_EQ(button.findChildren<QAction*>().size(), 0) << "no entries pile up on the button";
    }

    // The service is registered but lists no targets, so the first entry is the note. It is tried
    // with the mouse and with the Return key, since Qt handles the two by different routes.
    TEST_F(TargetSelectorButtonTest, ClickingOrEnteringOnTheNoteChoosesNothing)
    {
        FakeRemoteTools remote;
        remote.m_desired = Target("Robot", 0x1A, 5);
        TargetSelectorButton button{ VQ::Crc32(Key) };
        button.show();
        for (const bool byKey : { false, true })
        {
            VqTest::AnswerNextPopup([byKey](QWidget* window)
            {
                auto* menu = qobject_cast<QMenu*>(window);
                ASSERT_NE(menu, nullptr);
                // value(0) gives null for an empty list, which the assertion below reports, where
                // indexing would be out of range.
                auto* note = qobject_cast<QWidgetAction*>(menu->actions().value(0));
                ASSERT_NE(note, nullptr);
                if (byKey)
                {
                    menu->setActiveAction(note);
                    QTest::keyClick(menu, Qt::Key_Return);
                }
                else
                {
                    QWidget* label = note->defaultWidget();
                    ASSERT_NE(label, nullptr);
                    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
                }
                // A click on the note's label need not close the menu, and the outer click returns
                // only once it is closed.
                if (menu->isVisible())
                {
                    menu->close();
                }
            });
            QTest::mouseClick(&button, Qt::LeftButton);
            EXPECT_TRUE(remote.m_chosenIds.empty()) << (byKey ? "by key" : "by mouse") << ": the note is no target";
        }
    }

    TEST_F(TargetSelectorButtonTest, AButtonDestroyedWhileItsMenuIsOpenLeavesAMenuThatStillWorks)
    {
        // The button lives in a tool bar, which may be rebuilt while the menu is open.
        FakeRemoteTools remote;
        remote.m_targets = { Target("Robot", 0x1A, 5) };
        QWidget toolBar;
        // Created on the heap, because the popup answer deletes it while the click is still
        // running.
        auto* button = new TargetSelectorButton(VQ::Crc32(Key), &toolBar);
        toolBar.show();
        std::vector<std::string> left;
        VqTest::AnswerNextPopup([&](QWidget* window)
        {
            auto* menu = qobject_cast<QMenu*>(window);
            ASSERT_NE(menu, nullptr);
            // Deleted before the entries are read and chosen, so what follows works only with
            // entries that do not depend on the button.
            delete button;
            for (QAction* action : menu->actions())
            {
                left.push_back(VqTest::MnemonicShows(action->text()).toStdString());
            }
            // The last entry is "Robot (1a)", as the clearing entry comes first.
            menu->setActiveAction(menu->actions().back());
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(left, (std::vector<std::string>{ "断开", "Robot (1a)" })) << "the entries belong to the menu";
        EXPECT_EQ(remote.m_chosenIds, std::vector<VQ::u32>{ 0x1A });
    }

    TEST_F(TargetSelectorButtonTest, AServiceThatLeavesWhileTheMenuIsOpenHearsNoChoice)
    {
        // The module that provides the service may go away while the menu runs its event loop.
        FakeRemoteTools remote;
        remote.m_targets = { Target("Robot", 0x1A, 5) };
        TargetSelectorButton button{ VQ::Crc32(Key) };
        button.show();
        VqTest::AnswerNextPopup([&](QWidget* window)
        {
            auto* menu = qobject_cast<QMenu*>(window);
            ASSERT_NE(menu, nullptr);
            // Only the registration ends here. The object itself lives on, so its record of
            // choices can still be read after the click.
            ASSERT_TRUE(VQ::Interface<VqFramework::IRemoteTools>::Unregister(&remote).IsSuccess());
            menu->setActiveAction(menu->actions().back());
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_TRUE(remote.m_chosenIds.empty()) << "the choice went to a service no longer registered";
    }

    TEST_F(TargetSelectorButtonTest, TargetNamesShowAsTheyAreInTheMenuAndOnTheButton)
    {
        FakeRemoteTools remote;
        // Qt reads a single ampersand as a mnemonic marker and a double one as a literal
        // ampersand, so both names would show wrongly if passed on unescaped.
        remote.m_targets = { Target("R&D rig", 0x1A, 5), Target("&&", 0x2B, 6) };
        TargetSelectorButton button{ VQ::Crc32(Key) };
        button.show();
        // The entry with the larger id 2b comes first: the expected order fits the names, as '&'
        // sorts before 'R'.
        EXPECT_EQ(PopupAndChoose(button, "R&D rig (1a)"), (std::vector<std::string>{ "断开", "&& (2b)", "R&D rig (1a)" }));
        EXPECT_EQ(remote.m_chosenIds, (std::vector<VQ::u32>{ 0x1A }));
        remote.m_desired = Target("R&D rig", 0x1A, 5);
        button.UpdateStatus();
        EXPECT_EQ(VqTest::MnemonicShows(button.text()).toStdString(), "目标: R&D rig");
    }

    TEST_F(TargetSelectorButtonTest, TheActionConnectsToTheFirstReachableTargetOnlyWhenNoneIsChosen)
    {
        FakeRemoteTools remote;
        remote.m_targets = { Target("Local", 0x2B, 0xFFFFFFFF) };
        TargetSelectorButtonAction action{ VQ::Crc32(Key) };
        // The service does list Local, but its network id rules it out, so it counts neither as a
        // target here nor as one to connect to below.
        EXPECT_FALSE(action.HasTarget());
        action.ConnectToFirstTargetIfNotConnected();
        EXPECT_TRUE(remote.m_chosenIds.empty());
        remote.m_targets.push_back(Target("Robot", 0x1A, 5));
        EXPECT_TRUE(action.HasTarget());
        action.ConnectToFirstTargetIfNotConnected();
        EXPECT_EQ(remote.m_chosenIds, std::vector<VQ::u32>{ 0x1A });
        // Set by hand, because the fake does not turn a recorded choice into the desired target.
        remote.m_desired = Target("Robot", 0x1A, 5);
        action.ConnectToFirstTargetIfNotConnected();
        EXPECT_EQ(remote.m_chosenIds.size(), 1u);

        QWidget parent;
        // Qt calls the action's widget factory here. The parent owns the result and, being
        // declared after the action, frees it before the action is destroyed.
        QWidget* created = action.requestWidget(&parent);
        ASSERT_NE(qobject_cast<TargetSelectorButton*>(created), nullptr);
        EXPECT_EQ(created->parent(), &parent);
    }
} // namespace
