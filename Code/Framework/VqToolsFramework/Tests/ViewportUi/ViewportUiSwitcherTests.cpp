/*
 * Drives a toolbar-like switcher and the button group behind it through the same steps a user or a
 * manager takes, then compares the two. The fixture writes a small icon to disk and builds the
 * switcher on an empty group; buttons then go into the group first and are handed to the switcher
 * by id. The tests rely on ids counting up from 1 in the order of adding. They cover choosing a
 * button, removing the chosen one, building from a filled group and clicking an icon.
 */
#include <VqToolsFramework/ViewportUi/ViewportUiSwitcher.h>

#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::ViewportUi;
    using namespace VqToolsFramework::ViewportUi::Internal;

    class ViewportUiSwitcherTest : public VqTest::EditorTest
    {
    protected:
        ViewportUiSwitcherTest()
        {
            // Only pixels 4 to 11 in each direction are opaque, with a transparent border around
            // them. A test can thus sample (8, 8) for the tint and (0, 0) for untouched
            // transparency.
            QImage red(16, 16, QImage::Format_ARGB32);
            red.fill(Qt::transparent);
            for (int i = 4; i < 12; ++i)
            {
                for (int j = 4; j < 12; ++j)
                {
                    red.setPixelColor(i, j, Qt::red);
                }
            }
            m_icon = (m_folder.Path() / "red.png").string();
            red.save(QString::fromStdString(m_icon));
        }

        //! Creates the buttons one by one, as the overlay's manager does.
        void AddButtons(std::initializer_list<const char*> names)
        {
            for (const char* name : names)
            {
                const ButtonId id = m_group->AddButton(m_icon.c_str(), name);
                m_switcher.AddButton(m_group->GetButton(id));
            }
        }

        VqTest::TempFolder m_folder;
        std::string m_icon;
        std::shared_ptr<ButtonGroup> m_group = std::make_shared<ButtonGroup>();
        // Must stay declared after m_group: members are initialised in declaration order, and this
        // one takes the group while it is still empty.
        ViewportUiSwitcher m_switcher{ m_group };
    };

    TEST_F(ViewportUiSwitcherTest, TheActiveChoiceShowsItsNameAndLeavesTheStripOfIcons)
    {
        AddButtons({ "Transform", "Box" });
        // Counted before any choice, so it includes both icons. If the earlier choice did not
        // return to the strip, the second check below would find firstItems - 2.
        const int firstItems = m_switcher.actions().size();
        m_switcher.SetActiveButton(ButtonId(1));
        EXPECT_EQ(m_switcher.GetActiveButton()->text(), QString("Transform"));
        EXPECT_EQ(m_switcher.actions().size(), firstItems - 1);

        m_switcher.SetActiveButton(ButtonId(2));
        EXPECT_EQ(m_switcher.GetActiveButton()->text(), QString("Box"));
        EXPECT_EQ(m_switcher.actions().size(), firstItems - 1) << "the previous choice comes back as an icon";
        EXPECT_EQ(m_switcher.GetActiveButtonId(), ButtonId(2));

        // The active button's icon is tinted: its opaque pixels are white.
        const QImage icon = m_switcher.GetActiveButton()->icon().pixmap(16, 16).toImage();
        EXPECT_EQ(icon.pixelColor(8, 8), QColor(Qt::white));
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);
    }

    TEST_F(ViewportUiSwitcherTest, RemovingTheActiveButtonActivatesTheNextIdAndUpdatesTheModel)
    {
        AddButtons({ "Transform", "Box", "Tube" });
        m_switcher.SetActiveButton(ButtonId(2));
        m_switcher.RemoveButton(ButtonId(2));
        EXPECT_EQ(m_group->GetButton(ButtonId(2)), nullptr);
        EXPECT_EQ(m_switcher.GetActiveButtonId(), ButtonId(3));
        EXPECT_EQ(m_switcher.GetActiveButton()->text(), QString("Tube"));

        // Transform with id 1 is still there, but only a higher id can take over, so nothing
        // replaces 3.
        m_switcher.RemoveButton(ButtonId(3));
        EXPECT_EQ(m_switcher.GetActiveButtonId(), ButtonId(3)) << "no next id: the active id stays";
        // An id that was never added must be accepted without a crash; no state is checked after
        // it.
        m_switcher.RemoveButton(ButtonId(9));
    }

    TEST_F(ViewportUiSwitcherTest, ASwitcherBuiltFromAFilledGroupShowsEveryButtonButOneWithoutId)
    {
        auto group = std::make_shared<ButtonGroup>();
        group->AddButton(m_icon.c_str(), "Transform");
        group->AddButton(m_icon.c_str(), "Box");
        group->AddButton(m_icon.c_str(), "Tube");
        // Box held id 2, as the second button added. It stays in the group but no longer has a
        // usable id, so the switcher has to leave it out.
        group->GetButton(ButtonId(2))->m_buttonId = InvalidButtonId;

        ViewportUiSwitcher switcher(group);
        const QList<QAction*> actions = switcher.actions();
        ASSERT_EQ(actions.size(), 3) << "the active choice, then Transform and Tube";
        EXPECT_EQ(switcher.widgetForAction(actions[0]), switcher.GetActiveButton());
        EXPECT_FALSE(actions[1]->icon().isNull());
        EXPECT_FALSE(actions[2]->icon().isNull());
        EXPECT_EQ(switcher.GetActiveButtonId(), InvalidButtonId);
    }

    TEST_F(ViewportUiSwitcherTest, ClickingAnIconSignalsTheGroup)
    {
        AddButtons({ "Transform", "Box" });
        m_switcher.SetActiveButton(ButtonId(1));
        m_switcher.show();
        std::vector<VQ::u64> pressed;
        // Connected after SetActiveButton, so the list records just what the clicks below cause.
        VQ::EventHandler<ButtonId> handler([&pressed](ButtonId id) { pressed.push_back(id.Value()); });
        m_group->ConnectEventHandler(handler);
        for (QAction* action : m_switcher.actions())
        {
            // An action may have no widget, and the active choice is not an icon of the strip.
            // Skipping both leaves Box, so the one expected entry is its id 2.
            if (QWidget* button = m_switcher.widgetForAction(action); button && button != m_switcher.GetActiveButton())
            {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        EXPECT_EQ(pressed, std::vector<VQ::u64>{ 2 });
    }
} // namespace
