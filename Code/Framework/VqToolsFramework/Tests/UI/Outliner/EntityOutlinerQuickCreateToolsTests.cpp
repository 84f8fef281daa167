/*
 * Clicks the quick-create button, chooses from its menu, and checks which of its four signals
 * comes out and with what text. The fixture holds one button and a spy on each signal; Choose
 * opens the menu and triggers an entry, after which the tests read the spies. Other checks go
 * round the popup: they invoke slots by name, walk the menu's actions directly, or compare grabbed
 * pixels with fixed colours. The last test deletes buttons from within their own signals, so those
 * are made on the heap.
 */
#include <VqToolsFramework/UI/Outliner/EntityOutlinerQuickCreateTools.h>

#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
    using VqToolsFramework::EntityOutlinerQuickCreateTools;

    class QuickCreateTest : public VqTest::EditorTest
    {
    protected:
        //! Clicks the button and, in the menu it opens, chooses the entry (in the submenu when one is named).
        void Choose(const QString& submenu, const QString& entry)
        {
            // The answer has to be registered before the click at the end of this method, because
            // that click is what opens the popup.
            VqTest::AnswerNextPopup(
                [submenu, entry](QWidget* popup)
                {
                    auto* menu = qobject_cast<QMenu*>(popup);
                    // A failed ASSERT leaves this lambda and not the calling test, which goes on
                    // and finds its signal counts unchanged.
                    ASSERT_TRUE(menu);
                    QMenu* target = menu;
                    if (!submenu.isEmpty())
                    {
                        // Starting again from null makes a misspelt submenu, or an entry without a
                        // menu of its own, fail the ASSERT below instead of searching the main
                        // menu.
                        target = nullptr;
                        for (QAction* action : menu->actions())
                        {
                            if (action->text() == submenu)
                            {
                                target = action->menu();
                            }
                        }
                        ASSERT_TRUE(target);
                    }
                    for (QAction* action : target->actions())
                    {
                        if (action->text() == entry)
                        {
                            action->trigger();
                        }
                    }
                    // Triggering an action from code does not close the menu it stands in, so the
                    // popup is closed here, also when no entry matched.
                    menu->close();
                });
            QTest::mouseClick(&m_tools, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
        }
        // Grabbing renders the widget anew, so the colour reflects its state at the call. The
        // button is 24 by 24, which puts (12, 12) in its middle.
        static QColor Centre(QWidget& widget) { return widget.grab().toImage().pixelColor(12, 12); }

        // Declared before the spies: their initialisers take its address, and they are destroyed
        // before it.
        EntityOutlinerQuickCreateTools m_tools;
        QSignalSpy m_empty{ &m_tools, &EntityOutlinerQuickCreateTools::createEmptyEntity };
        QSignalSpy m_geometry{ &m_tools, &EntityOutlinerQuickCreateTools::createGeometryObject };
        QSignalSpy m_lighting{ &m_tools, &EntityOutlinerQuickCreateTools::createLightingObject };
        QSignalSpy m_postProcessing{ &m_tools, &EntityOutlinerQuickCreateTools::createPostProcessingObject };
    };

    // "Capsule" stands in both submenus, so the text alone cannot tell the signals apart; the menu
    // it was chosen from must.
    TEST_F(QuickCreateTest, TheSameTextReachesTheSignalOfItsMenu)
    {
        m_tools.show();
        Choose("Geometry", "Capsule");
        Choose("Lighting", "Capsule");
        ASSERT_EQ(m_geometry.count(), 1);
        ASSERT_EQ(m_lighting.count(), 1);
        EXPECT_EQ(m_geometry[0][0].toString(), "Capsule");
        EXPECT_EQ(m_lighting[0][0].toString(), "Capsule");
        // Counts cannot be negative, so a sum of 0 means that neither signal was emitted.
        EXPECT_EQ(m_empty.count() + m_postProcessing.count(), 0);

        Choose("", "Entity");
        Choose("", "PostProcessing");
        EXPECT_EQ(m_empty.count(), 1);
        EXPECT_EQ(m_postProcessing.count(), 1);
        EXPECT_EQ(m_geometry.count() + m_lighting.count(), 2);
    }

    TEST_F(QuickCreateTest, ASlotGivenNoActionEmitsNothing)
    {
        for (const char* slot : { "onGeometryActionTriggered", "onLightingActionTriggered" })
        {
            // invokeMethod returns false when no slot has that name and signature, so a renamed
            // slot fails here instead of passing as one that emits nothing.
            ASSERT_TRUE(QMetaObject::invokeMethod(&m_tools, slot, Q_ARG(QAction*, nullptr))) << slot;
        }
        EXPECT_EQ(m_geometry.count() + m_lighting.count() + m_empty.count() + m_postProcessing.count(), 0);
    }

    TEST_F(QuickCreateTest, MenusHoldThePresetsInOrder)
    {
        QStringList main;
        QMenu* lighting = nullptr;
        for (QAction* action : m_tools.menu()->actions())
        {
            main << action->text();
            if (action->text() == "Lighting")
            {
                lighting = action->menu();
            }
        }
        // The whole list is compared, so a missing, extra or moved entry fails, and so would a
        // separator, which adds an element of its own.
        EXPECT_EQ(main, (QStringList{ "Entity", "Geometry", "Lighting", "PostProcessing" }));
        ASSERT_TRUE(lighting);
        QStringList lights;
        for (QAction* action : lighting->actions())
        {
            lights << (action->isSeparator() ? "|" : action->text());
        }
        EXPECT_EQ(lights, (QStringList{ "Directional Light", "Spot Light(Disk)", "Spot Light(Simple Punctual)", "Point(Sphere)",
                              "Point Light(Simple Punctual)", "Capsule", "Quad", "Polygon", "|", "Global Sky", "Global Illumination",
                              "Reflection Probe" }));
        EXPECT_EQ(m_tools.size(), QSize(24, 24));
        EXPECT_EQ(m_tools.objectName(), "EntityOutlinerQuickCreateTools");
    }

    TEST_F(QuickCreateTest, PaintsOnlyItsIconWhichLightsUpUnderTheMouse)
    {
        m_tools.show();
        // The plus sign in the middle of the icon: grey at rest, white under the mouse.
        const QColor rest(0xA0, 0xA0, 0xA0);
        EXPECT_EQ(Centre(m_tools), rest);
        const QColor background = m_tools.palette().color(QPalette::Window);
        // Two opposite corners, the middle of the left edge, and a point above the plus sign.
        for (QPoint at : { QPoint(0, 0), QPoint(1, 12), QPoint(23, 23), QPoint(12, 2) })
        {
            EXPECT_EQ(m_tools.grab().toImage().pixelColor(at), background) << "no frame or bevel outside the icon";
        }

        // The event is sent straight to the button, so the result does not hang on where the real
        // pointer is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&m_tools, &enter);
        EXPECT_EQ(Centre(m_tools), QColor(255, 255, 255));
        m_tools.setChecked(true);
        EXPECT_EQ(m_tools.grab().toImage().pixelColor(1, 12), background) << "nor while toggled on";
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&m_tools, &leave);
        EXPECT_EQ(Centre(m_tools), rest);
    }
    TEST_F(QuickCreateTest, AListenerMayChooseAgainOrDestroyTheButtonFromItsSignal)
    {
        // The outliner answers a choice by creating the entity, which may rebuild or close the panel holding the
        // button: each signal's listener here deletes the button, through the menu the user chose from.
        struct Case
        {
            const char* m_submenu;
            const char* m_entry;
        };
        const Case cases[] = { { "", "Entity" }, { "Geometry", "Sphere" }, { "Lighting", "Global Sky" }, { "", "PostProcessing" } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_entry);
            // The QPointer turns null when the button is destroyed, which is how the end of the
            // loop sees the deletion without touching the object.
            QPointer<EntityOutlinerQuickCreateTools> tools = new EntityOutlinerQuickCreateTools(nullptr);
            int heard = 0;
            // A second signal would find the pointer null and delete nothing, but would still
            // raise heard to 2 and fail the check.
            const auto destroy = [&] { ++heard; delete tools.data(); };
            QObject::connect(tools, &EntityOutlinerQuickCreateTools::createEmptyEntity, destroy);
            QObject::connect(tools, &EntityOutlinerQuickCreateTools::createGeometryObject, destroy);
            QObject::connect(tools, &EntityOutlinerQuickCreateTools::createLightingObject, destroy);
            QObject::connect(tools, &EntityOutlinerQuickCreateTools::createPostProcessingObject, destroy);
            QMenu* target = tools->menu();
            for (QAction* action : tools->menu()->actions())
            {
                // An empty submenu name matches no entry that has a menu, so target stays the main
                // menu.
                if (QString(c.m_submenu) == action->text() && action->menu())
                {
                    target = action->menu();
                }
            }
            QAction* chosen = nullptr;
            for (QAction* action : target->actions())
            {
                chosen = action->text() == c.m_entry ? action : chosen;
            }
            ASSERT_NE(chosen, nullptr);
            // The button is deleted during this call. Its menu and actions may go with it, so only
            // heard and the QPointer are read afterwards.
            chosen->trigger();
            EXPECT_EQ(heard, 1);
            EXPECT_TRUE(tools.isNull());
        }

        // Choosing again from inside a listener reaches the listeners once more, and the first choice is not repeated.
        m_tools.show();
        bool again = false;
        QObject::connect(&m_tools, &EntityOutlinerQuickCreateTools::createGeometryObject, &m_tools, [&] {
            if (!again)
            {
                again = true;
                // The first entry is "Entity". Choosing "Cube" emits the geometry signal, and this
                // trigger then emits the empty-entity signal before the first has returned: one of
                // each. A repeated first choice would make the geometry count 2.
                m_tools.menu()->actions().first()->trigger();
            }
        });
        Choose("Geometry", "Cube");
        EXPECT_EQ(m_geometry.count(), 1);
        EXPECT_EQ(m_empty.count(), 1);
        EXPECT_EQ(m_lighting.count() + m_postProcessing.count(), 0);
    }
} // namespace
