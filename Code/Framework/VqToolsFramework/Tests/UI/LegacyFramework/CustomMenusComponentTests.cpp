// Custom menus: actions added before or after their menu, replaced records, a
// menu registered again, hotkeys from the tools framework's registry, and menus
// destroyed while the component still knows their id.

#include <VqToolsFramework/UI/LegacyFramework/CustomMenus/CustomMenusComponent.h>
#include <VqToolsFramework/UI/LegacyFramework/UIFramework/UIFramework.h>

#include "Common/PoisonFreedMemory.h"
#include "Common/RecordingTrace.h"
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Support/LifecycleMatrix.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using LegacyFramework::CustomMenusMessages;
    using LegacyFramework::CustomMenusMessagesBus;

    constexpr VQ::u32 FileMenu = 0x1001;
    constexpr VQ::u32 ToolsMenu = 0x1002;
    constexpr VQ::u32 ExportAction = 0x2001;
    constexpr VQ::u32 ImportAction = 0x2002;
    constexpr VQ::u32 ExportHotkey = 0x3001;

    //! Adds its entry when the component asks, as an independent part of a tool would.
    class LateContributor : public LegacyFramework::CustomMenusRegistrationBus::Handler
    {
    public:
        LateContributor() { BusConnect(); }
        ~LateContributor() override { BusDisconnect(); }
        void RegisterCustomMenuItems() override
        {
            CustomMenusMessagesBus::Broadcast(&CustomMenusMessages::AddMenuAction, VQ::Crc32(FileMenu), VQ::Crc32(ExportAction),
                QStringLiteral("Export"), VQ::Crc32(ExportHotkey), [this](VQ::Crc32 id) { m_triggered.push_back(id); });
        }
        std::vector<VQ::u32> m_triggered;
    };

    class CustomMenusComponentTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            m_framework.Init();
            m_framework.Activate();
            VqToolsFramework::FrameworkMessagesBus::Broadcast(&VqToolsFramework::FrameworkMessages::RegisterHotkey,
                VqToolsFramework::HotkeyDescription(ExportHotkey, "Ctrl+E", "Export", "File", 1,
                                                    VqToolsFramework::HotkeyDescription::WindowScope));
        }
        void TearDown() override
        {
            m_menus.Deactivate();
            m_framework.Deactivate();
        }

        void Add(VQ::u32 menu, VQ::u32 action, const char* text, VQ::u32 hotkey = 0)
        {
            CustomMenusMessagesBus::Broadcast(&CustomMenusMessages::AddMenuAction, VQ::Crc32(menu), VQ::Crc32(action),
                QString::fromUtf8(text), VQ::Crc32(hotkey), [this](VQ::Crc32 id) { m_triggered.push_back(id); });
        }
        static void Register(VQ::u32 id, QMenu* menu)
        {
            CustomMenusMessagesBus::Broadcast(&CustomMenusMessages::RegisterMenu, VQ::Crc32(id), menu);
        }
        static QStringList Texts(const QMenu& menu)
        {
            QStringList texts;
            for (const QAction* action : menu.actions())
            {
                texts << action->text();
            }
            return texts;
        }
        //! Opens the menu and clicks the entry, as a user picks it.
        static void Pick(QMenu& menu, const QString& text)
        {
            menu.popup(QPoint(10, 10));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
            for (QAction* action : menu.actions())
            {
                if (action->text() == text)
                {
                    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
                    return;
                }
            }
            FAIL() << "no entry " << text.toStdString();
        }

        VqTest::RecordingTrace m_trace;
        VqToolsFramework::Framework m_framework;
        LegacyFramework::CustomMenusComponent m_menus;
        std::vector<VQ::u32> m_triggered;
    };

    TEST_F(CustomMenusComponentTest, AnActionAddedBeforeItsMenuArrivesWithItsTextCallbackAndHotkey)
    {
        LateContributor contributor;
        m_menus.Activate();

        QMainWindow window;
        QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
        Register(FileMenu, file);
        ASSERT_EQ(Texts(*file), QStringList{ QStringLiteral("Export") });
        EXPECT_EQ(file->actions()[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));

        ASSERT_TRUE(VqTest::ShowActive(window));
        QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
        Pick(*file, QStringLiteral("Export"));
        EXPECT_EQ(contributor.m_triggered, (std::vector<VQ::u32>{ ExportAction, ExportAction })) << "hotkey, then the click";
    }

    TEST_F(CustomMenusComponentTest, EachEntryCallsBackWithTheIdItWasAddedUnderAndNoHotkeyMeansNoShortcut)
    {
        m_menus.Activate();
        QMenu tools;
        Register(ToolsMenu, &tools);
        Add(ToolsMenu, ExportAction, "Export");
        Add(ToolsMenu, ImportAction, "Import");
        ASSERT_EQ(tools.actions().size(), 2);
        for (const QAction* action : tools.actions())
        {
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
        }
        Pick(tools, QStringLiteral("Import"));
        Pick(tools, QStringLiteral("Export"));
        EXPECT_EQ(m_triggered, (std::vector<VQ::u32>{ ImportAction, ExportAction }));
    }

    TEST_F(CustomMenusComponentTest, AddingTheSameIdsAgainReplacesTheEntryAndANewMenuGetsOnlyTheLastRecord)
    {
        m_menus.Activate();
        auto first = std::make_unique<QMenu>();
        Register(ToolsMenu, first.get());
        std::vector<std::string> calls;
        auto add = [&calls](const char* text)
        {
            CustomMenusMessagesBus::Broadcast(&CustomMenusMessages::AddMenuAction, VQ::Crc32(ToolsMenu), VQ::Crc32(ExportAction),
                QString::fromUtf8(text), VQ::Crc32(), [&calls, text](VQ::Crc32) { calls.emplace_back(text); });
        };
        add("Export");
        add("Export again");
        EXPECT_EQ(Texts(*first), (QStringList{ QStringLiteral("Export again") }));
        Pick(*first, QStringLiteral("Export again"));
        EXPECT_EQ(calls, (std::vector<std::string>{ "Export again" }));

        // An entry whose callback replaces the entry itself, as a toggle renames its own entry.
        CustomMenusMessagesBus::Broadcast(&CustomMenusMessages::AddMenuAction, VQ::Crc32(ToolsMenu), VQ::Crc32(ExportAction),
            QStringLiteral("Toggle"), VQ::Crc32(), [&add](VQ::Crc32) { add("Toggled"); });
        Pick(*first, QStringLiteral("Toggle"));
        QCoreApplication::processEvents();
        EXPECT_EQ(Texts(*first), (QStringList{ QStringLiteral("Toggled") }));
        Pick(*first, QStringLiteral("Toggled"));
        EXPECT_EQ(calls, (std::vector<std::string>{ "Export again", "Toggled" }));

        // The window closes, its menu with it; a new window registers its own menu under the same id.
        first.reset();
        Add(ToolsMenu, ImportAction, "Import");
        QMenu second;
        Register(ToolsMenu, &second);
        QStringList texts = Texts(second);
        texts.sort();
        EXPECT_EQ(texts, (QStringList{ QStringLiteral("Import"), QStringLiteral("Toggled") }));
    }

    TEST_F(CustomMenusComponentTest, AMenuRegisteredTwiceKeepsEachEntryOnce)
    {
        m_menus.Activate();
        Add(ToolsMenu, ExportAction, "Export");
        Add(ToolsMenu, ImportAction, "Import");
        QMenu tools;
        tools.addAction(QStringLiteral("Own entry"));
        Register(ToolsMenu, &tools);
        Register(ToolsMenu, &tools);
        QStringList texts = Texts(tools);
        texts.sort();
        EXPECT_EQ(texts, (QStringList{ QStringLiteral("Export"), QStringLiteral("Import"), QStringLiteral("Own entry") }));
        Pick(tools, QStringLiteral("Import"));
        EXPECT_EQ(m_triggered, (std::vector<VQ::u32>{ ImportAction }));
    }

    TEST_F(CustomMenusComponentTest, ANullMenuIsRefusedAndAMenuOfAnotherIdStaysEmpty)
    {
        m_menus.Activate();
        Add(FileMenu, ExportAction, "Export");
        Register(FileMenu, nullptr);
        EXPECT_TRUE(m_trace.HasAssert("tried to register a nullptr as a menu"));
        QMenu tools;
        Register(ToolsMenu, &tools);
        EXPECT_TRUE(tools.actions().isEmpty());
    }

    TEST_F(CustomMenusComponentTest, AfterDeactivateTheComponentNoLongerListens)
    {
        m_menus.Activate();
        m_menus.Deactivate();
        QMenu tools;
        Register(ToolsMenu, &tools);
        Add(ToolsMenu, ExportAction, "Export");
        EXPECT_TRUE(tools.actions().isEmpty());
    }
    //! The component with a window's menu and a contributor, as a tool starts them.
    struct MenusWithAWindow
    {
        LateContributor m_contributor;
        LegacyFramework::CustomMenusComponent m_component;
        QMenu m_menu;
        bool m_menuRegistered = false;
    };

    TEST_F(CustomMenusComponentTest, ActivateAndDeactivateInEveryOrderLeaveEachEntryOnceInItsMenu)
    {
        VqTest::LifecycleCalls<MenusWithAWindow> calls;
        calls.make = [] { return std::make_unique<MenusWithAWindow>(); };
        calls.start = [](MenusWithAWindow& rig)
        {
            rig.m_component.Activate();
            if (!rig.m_menuRegistered)
            {
                // The window registers its menu once, when it is made.
                Register(FileMenu, &rig.m_menu);
                rig.m_menuRegistered = true;
            }
            return CustomMenusMessagesBus::HasHandlers();
        };
        calls.stop = [](MenusWithAWindow& rig) { rig.m_component.Deactivate(); };
        calls.state = [](MenusWithAWindow& rig)
        {
            return Texts(rig.m_menu).join(QStringLiteral(", ")).toStdString() +
                (CustomMenusMessagesBus::HasHandlers() ? "; listening" : "; not listening");
        };
        VqTest::RunLifecycleMatrix(calls);
    }

} // namespace

namespace
{
    // The entry being picked is deleted from inside its own callback, by the replacement of its record and by
    // the menu registered again: each pick still runs once and the menu keeps one entry.
    TEST_F(CustomMenusComponentTest, AnEntryReplacedFromItsOwnCallbackKeepsWorking)
    {
        m_menus.Activate();
        QMainWindow window;
        QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
        Register(FileMenu, file);
        int runs = 0;
        std::function<void(VQ::Crc32)> again;
        again = [&](VQ::Crc32)
        {
            ++runs;
            CustomMenusMessagesBus::Broadcast(&CustomMenusMessages::AddMenuAction, VQ::Crc32(FileMenu), VQ::Crc32(ExportAction),
                QStringLiteral("Export"), VQ::Crc32(ExportHotkey), again);
            Register(FileMenu, file);
        };
        CustomMenusMessagesBus::Broadcast(&CustomMenusMessages::AddMenuAction, VQ::Crc32(FileMenu), VQ::Crc32(ExportAction),
            QStringLiteral("Export"), VQ::Crc32(ExportHotkey), again);
        ASSERT_TRUE(VqTest::ShowActive(window));
        Pick(*file, QStringLiteral("Export"));
        QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
        Pick(*file, QStringLiteral("Export"));
        EXPECT_EQ(runs, 3);
        EXPECT_EQ(Texts(*file), QStringList{ QStringLiteral("Export") });
        delete file;
        Add(FileMenu, ImportAction, "Import"); // a destroyed menu is no longer written to
    }
} // namespace

namespace
{
    //! A second listener of hotkey bindings, as a host's shortcut panel is: the first binding it hears of makes it
    //! do what it was given (contribute entries of its own, say), while the component is still making that entry.
    class ContributingHotkeyListener : public VqToolsFramework::FrameworkMessagesBus::Handler
    {
    public:
        explicit ContributingHotkeyListener(std::function<void()> contribute)
            : m_contribute(std::move(contribute))
        {
            BusConnect();
        }
        ~ContributingHotkeyListener() override { BusDisconnect(); }

        void RegisterActionToHotkey(VQ::u32, QAction*) override
        {
            if (m_contribute)
            {
                std::exchange(m_contribute, nullptr)();
            }
        }
        void RegisterHotkey(const VqToolsFramework::HotkeyDescription&) override {}
        void UnregisterActionFromHotkey(QAction*) override {}
        void UserWantsToQuit() override {}
        void AddComponentInfo(VqToolsFramework::MainWindowDescription) override {}
        void GetComponentsInfo(VQStd::list<VqToolsFramework::MainWindowDescription>&) override {}
        void PopulateApplicationMenu(QMenu*) override {}
        void RequestMainWindowClose(VQ::Uuid) override {}
        void ApplicationCensusReply(bool) override {}

    private:
        std::function<void()> m_contribute;
    };

    // Registering a menu creates its recorded entries one by one, and binding each one's hotkey runs outside code
    // that may add records for the same menu: every record, earlier or added meanwhile, ends as one entry.
    TEST_F(CustomMenusComponentTest, EntriesAddedWhileTheMenuIsFilledLeaveEveryRecordOnceInIt)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        m_menus.Activate();
        constexpr int Recorded = 12;
        constexpr int Contributed = 64;
        QStringList expected;
        for (int i = 0; i < Recorded; ++i)
        {
            const QString text = QStringLiteral("Entry %1").arg(i);
            CustomMenusMessagesBus::Broadcast(&CustomMenusMessages::AddMenuAction, VQ::Crc32(ToolsMenu), VQ::Crc32(0x5000 + i),
                text, VQ::Crc32(ExportHotkey), [](VQ::Crc32) {});
            expected << text;
        }
        for (int i = 0; i < Contributed; ++i)
        {
            expected << QStringLiteral("Panel %1").arg(i);
        }
        expected.sort();

        ContributingHotkeyListener listener(
            []
            {
                for (int i = 0; i < Contributed; ++i)
                {
                    const VQ::u32 id = 0x4000 + static_cast<VQ::u32>(i);
                    CustomMenusMessagesBus::Broadcast(&CustomMenusMessages::AddMenuAction, VQ::Crc32(ToolsMenu), VQ::Crc32(id),
                        QStringLiteral("Panel %1").arg(i), VQ::Crc32(), [](VQ::Crc32) {});
                }
            });
        QMenu tools;
        Register(ToolsMenu, &tools);
        QStringList texts = Texts(tools);
        texts.sort();
        EXPECT_EQ(texts.size(), expected.size());
        EXPECT_EQ(texts, expected);

        // A new window's menu gets the same entries from the records alone.
        QMenu again;
        Register(ToolsMenu, &again);
        texts = Texts(again);
        texts.sort();
        EXPECT_EQ(texts, expected);
    }

    // Binding the hotkey of an entry being added runs outside code, which may replace that same record: the later
    // record is the one kept, as it is the one the menu shows, so that a new window's menu shows it too.
    TEST_F(CustomMenusComponentTest, ARecordReplacedWhileItsEntryIsMadeIsTheOneKept)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        m_menus.Activate();
        QMenu tools;
        Register(ToolsMenu, &tools);
        ContributingHotkeyListener listener([this] { Add(ToolsMenu, ExportAction, "Newer"); });
        Add(ToolsMenu, ExportAction, "Older", ExportHotkey);
        EXPECT_EQ(Texts(tools), QStringList{ QStringLiteral("Newer") });

        QMenu again;
        Register(ToolsMenu, &again);
        EXPECT_EQ(Texts(again), Texts(tools)) << "the record kept is not the one shown";
    }
} // namespace
