#include "PrefabPublicStandIn.h"

#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiSystemComponent.h>
#include <VqToolsFramework/UI/Outliner/LevelRootUiHandler.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace
{
    using VqToolsFramework::LevelRootUiHandler;

    // Answers focus questions from plain fields that a test sets. A focus request is recorded but
    // does not change m_focused, so a test that wants the level to count as focused has to fill
    // that set itself.
    class FocusStandIn : public VqToolsFramework::Prefab::PrefabFocusPublicInterface
    {
    public:
        using Result = VqToolsFramework::Prefab::PrefabFocusOperationResult;
        FocusStandIn() { Publish(); }
        virtual ~FocusStandIn() { Withdraw(); }
        void Publish() { VQ::Interface<VqToolsFramework::Prefab::PrefabFocusPublicInterface>::Register(this); }
        void Withdraw() { VQ::Interface<VqToolsFramework::Prefab::PrefabFocusPublicInterface>::Unregister(this); }

        Result FocusOnOwningPrefab(VQ::EntityId entityId) override
        {
            // Recorded before the callback runs, so an outer request is already counted when a
            // nested one arrives.
            m_focusRequests.push_back(VQ::u64(entityId));
            // What the editor does as the focus changes, once, while the request runs.
            if (std::function<void()> answer = std::exchange(m_whileFocusing, nullptr))
            {
                // The callback was moved out of m_whileFocusing before this call. A callback that
                // causes another focus request therefore finds the member empty, and the nesting
                // stops after one level.
                answer();
            }
            return Result::Success();
        }
        // Requests that these tests do not use answer with a failure, so a handler that took one
        // of these routes would not be told it had succeeded.
        Result FocusOnParentOfFocusedPrefab(VQ::Uuid) override { return Result::Failure("not here"); }
        Result FocusOnPathIndex(VQ::Uuid, int) override { return Result::Failure("not here"); }
        Result SetOwningPrefabInstanceOpenState(VQ::EntityId, bool) override { return Result::Failure("not here"); }
        VQ::EntityId GetFocusedPrefabContainerEntityId(VQ::Uuid) const override { return {}; }
        bool IsOwningPrefabBeingFocused(VQ::EntityId entityId) const override { return m_focused.count(VQ::u64(entityId)) != 0; }
        bool IsOwningPrefabInFocusHierarchy(VQ::EntityId) const override { return true; }
        const VQ::IO::Path& GetPrefabFocusPath(VQ::Uuid) const override { return m_path; }
        int GetPrefabFocusPathLength(VQ::Uuid) const override { return 0; }
        void SetPrefabEditScope(VQ::Uuid, VqToolsFramework::Prefab::PrefabEditScope) override {}

        std::function<void()> m_whileFocusing;
        std::set<VQ::u64> m_focused;
        std::vector<VQ::u64> m_focusRequests;
        // Returned by reference from GetPrefabFocusPath, so it has to be a member and not a
        // temporary.
        VQ::IO::Path m_path;
    };

    class LevelRootUiHandlerTest : public VqTest::EditorTest
    {
    protected:
        LevelRootUiHandlerTest() { m_prefabs.m_level = VQ::EntityId(42); }

        //! The cell painted in the column: 40 by 20 pixels at (10, 10) of a transparent 60 by 40 image.
        QImage Paint(int column, bool enabled = true)
        {
            // The cell covers x 10 to 49 and y 10 to 29, which leaves 10 transparent pixels on
            // each side. Paint that spills out of the cell therefore lands in the image, where a
            // test can see it.
            QImage image(60, 40, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.rect = QRect(10, 10, 40, 20);
            option.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
            m_handler->PaintItemBackground(&painter, option, m_model.index(0, column));
            return image;
        }

        // Declaration order matters from here to m_handler. The trace comes first so that it can
        // record what the later members report, and the handler comes last because it needs the
        // registry and the published services during construction. Destruction runs the other way,
        // so the handler goes while they still exist.
        VqTest::RecordingTrace m_trace;
        VqToolsFramework::Components::EditorEntityUiSystemComponent m_registry;
        VqTest::PrefabPublicStandIn m_prefabs;
        FocusStandIn m_focus;
        QStandardItemModel m_model{ 1, 5 };
        std::unique_ptr<LevelRootUiHandler> m_handler = std::make_unique<LevelRootUiHandler>();
    };

    TEST_F(LevelRootUiHandlerTest, InfoTextNamesTheLevelFileAndStarsUnsavedChanges)
    {
        // The exact markup expected around the file name; arg() replaces %1, so "Outdoor.prefab"
        // gives "(Outdoor.prefab)" in italics.
        const QString span = "<span style=\"font-style: italic; font-weight: 400;\">(%1)</span>";
        EXPECT_EQ(m_handler->GenerateItemInfoString(VQ::EntityId(42)), "") << "no owning prefab: no text";
        m_prefabs.m_path = VQ::IO::Path("/levels/Outdoor/Outdoor.prefab");
        EXPECT_EQ(m_handler->GenerateItemInfoString(VQ::EntityId(42)), span.arg("Outdoor.prefab"));
        m_prefabs.m_dirty = true;
        EXPECT_EQ(m_handler->GenerateItemInfoString(VQ::EntityId(42)), span.arg("Outdoor.prefab*"));
        // m_dirty is still true here, so only the failed query can account for the missing star.
        m_prefabs.m_loaded = false;
        EXPECT_EQ(m_handler->GenerateItemInfoString(VQ::EntityId(42)), span.arg("Outdoor.prefab")) << "a failed query counts as saved";
    }

    TEST_F(LevelRootUiHandlerTest, TheInfoTextShowsAnyLevelFileNameAsItIs)
    {
        // With the dirty flag set, the star has to follow the name directly, inside the brackets.
        m_prefabs.m_dirty = true;
        for (const char* hostile : VqTest::HostileNames)
        {
            const std::string file = std::string(hostile) + ".prefab";
            SCOPED_TRACE(file);
            m_prefabs.m_path = VQ::IO::Path(("/levels/" + file).c_str());
            // Compares the text that ShownText extracts, not the raw markup, so the handler may
            // encode special characters in any way that displays the same name.
            EXPECT_EQ(VqTest::ShownText(m_handler->GenerateItemInfoString(VQ::EntityId(42))).toStdString(), "(" + file + "*)");
        }
    }

    TEST_F(LevelRootUiHandlerTest, TheLevelRowCannotBeRenamedOrToggledAndShowsTheLevelIcon)
    {
        EXPECT_FALSE(m_handler->CanRename(VQ::EntityId(42)));
        EXPECT_FALSE(m_handler->CanToggleLockVisibility(VQ::EntityId(42)));
        EXPECT_TRUE(m_handler->GenerateItemTooltip(VQ::EntityId(42)).isEmpty());
        EXPECT_FALSE(m_handler->OnOutlinerItemClick(QPoint(1, 1), QStyleOptionViewItem(), m_model.index(0, 0)));
        EXPECT_EQ(m_handler->GenerateItemIcon(VQ::EntityId(42)).pixmap(16, 16).toImage().pixelColor(8, 8), QColor("#4A90E2"));
        // Each test gets a fresh registry, so the fixture's handler is the first one in it and
        // receives 1. The value 0 is kept apart as "not registered".
        EXPECT_EQ(m_handler->GetHandlerId(), 1u);
    }

    // Focus outranks the enabled state: a focused level has the same colour whether or not the row
    // is enabled, and only an unfocused one shows the difference.
    TEST_F(LevelRootUiHandlerTest, TheBarColourShowsFocusThenEnabledState)
    {
        struct Case
        {
            bool m_focused;
            bool m_enabled;
            const char* m_colour;
        };
        const Case cases[] = {
            { false, true, "#1E252F" },
            { false, false, "#35383C" },
            { true, false, "#4A90E2" },
            { true, true, "#4A90E2" },
        };
        for (const Case& c : cases)
        {
            m_focus.m_focused = c.m_focused ? std::set<VQ::u64>{ 42 } : std::set<VQ::u64>{};
            for (int column : { 0, 1, 2 })
            {
                // (30, 20) lies in the middle of the cell, away from the rounded corners and the
                // border line, so it shows the plain bar colour.
                EXPECT_EQ(Paint(column, c.m_enabled).pixelColor(30, 20), QColor(c.m_colour)) << c.m_colour << " column " << column;
            }
        }
    }

    TEST_F(LevelRootUiHandlerTest, TheBarIsRoundedOnlyAtItsEnds)
    {
        const QImage name = Paint(0);
        const QImage lock = Paint(2);
        const QImage middle = Paint(1);
        const QColor bar("#1E252F");
        // Rounded corners leave the outer corner empty; square sides fill it.
        EXPECT_EQ(name.pixelColor(11, 12).alpha(), 0);
        EXPECT_EQ(name.pixelColor(49, 12), bar);
        EXPECT_EQ(lock.pixelColor(48, 12).alpha(), 0);
        // The cell starts at x 10, so x 9 belongs to the neighbouring column and is coloured only
        // because of this overlap.
        EXPECT_EQ(lock.pixelColor(9, 12), bar) << "the lock segment reaches 2 pixels left to join the bar";
        EXPECT_EQ(middle.pixelColor(10, 12), bar);
        EXPECT_EQ(middle.pixelColor(49, 12), bar);
        // 2 pixels free above, the bar, free rows and the border line at the bottom.
        EXPECT_EQ(middle.pixelColor(30, 11).alpha(), 0);
        EXPECT_EQ(middle.pixelColor(30, 12), bar);
        // Row 25 is the last of the bar, which makes it 14 rows high (12 to 25) in a row of 20: 2
        // rows lie above it and 4 below, the lowest being the border line.
        EXPECT_EQ(middle.pixelColor(30, 25), bar);
        EXPECT_EQ(middle.pixelColor(30, 26).alpha(), 0);
        EXPECT_EQ(middle.pixelColor(30, 29), QColor("#656565"));

        // A null painter must lead to a warning and an early return. The comparison is with the
        // whole list, so it also shows that the three paints above warned about nothing.
        m_handler->PaintItemBackground(nullptr, QStyleOptionViewItem(), m_model.index(0, 0));
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "LevelRootUiHandler: LevelRootUiHandler - painter is nullptr, can't draw Prefab outliner background." });
    }

    TEST_F(LevelRootUiHandlerTest, ARowTooLowForTheBarPaintsNothingOutsideItself)
    {
        // With the margins seen at height 20, 2 rows above and 4 below, a height of 6 leaves 0
        // rows for the bar and 7 leaves 1. The values lie on both sides of that limit, where a
        // computed height could turn negative.
        for (int height : { 1, 3, 5, 6, 7 })
        {
            for (int column : { 0, 1, 2 })
            {
                QImage image(60, 40, QImage::Format_ARGB32);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                QStyleOptionViewItem option;
                option.rect = QRect(10, 20, 40, height);
                option.state = QStyle::State_Enabled;
                m_handler->PaintItemBackground(&painter, option, m_model.index(0, column));
                // Ends painting before the pixels are read.
                painter.end();
                // The pieces overlap their neighbours' cells to join into one bar: the lock piece by 2 pixels to the
                // left, the name piece by 1 to the right. Nothing reaches above or below the row.
                const QRect allowed = option.rect.adjusted(-2, 0, 1, 0);
                int outside = 0;
                for (int y = 0; y < image.height(); ++y)
                {
                    for (int x = 0; x < image.width(); ++x)
                    {
                        // The condition adds 1 for each painted pixel outside the allowed area.
                        // For height 3 that area is x 8 to 50 and y 20 to 22.
                        outside += image.pixelColor(x, y).alpha() != 0 && !allowed.contains(x, y);
                    }
                }
                EXPECT_EQ(outside, 0) << "row height " << height << ", column " << column;
            }
        }
    }

    TEST_F(LevelRootUiHandlerTest, ADoubleClickFocusesTheLevelOnceAndIsAlwaysConsumed)
    {
        m_model.setData(m_model.index(0, 0), QVariant::fromValue<qulonglong>(42), Qt::UserRole + 2);
        // The id is stored in column 0 only, yet the click lands on column 1, so the handler has
        // to look it up in the first column of the row.
        EXPECT_TRUE(m_handler->OnOutlinerItemDoubleClick(m_model.index(0, 1)));
        EXPECT_EQ(m_focus.m_focusRequests, std::vector<VQ::u64>{ 42 });
        m_focus.m_focused = { 42 };
        EXPECT_TRUE(m_handler->OnOutlinerItemDoubleClick(m_model.index(0, 0)));
        EXPECT_EQ(m_focus.m_focusRequests.size(), 1u) << "already focused: not asked again";
    }

    // The focus request can run foreign code before it returns, and that code may re-enter,
    // unregister or destroy the handler. OnOutlinerItemDoubleClick must still return true, so it
    // may not touch its own members once the request has been made.
    TEST_F(LevelRootUiHandlerTest, WhatTheFocusChangeDoesInsideADoubleClickLeavesTheRegistrySound)
    {
        m_model.setData(m_model.index(0, 0), QVariant::fromValue<qulonglong>(42), Qt::UserRole + 2);
        struct Case
        {
            const char* name;
            std::function<void()> fromInside;
            // The nested double click expects 2 requests because m_focused stays empty, so the
            // inner click does not see the level as focused and asks again.
            std::size_t requests;
            bool handedOutAfter;
        };
        const Case cases[] = {
            { "the same double click again", [this] { EXPECT_TRUE(m_handler->OnOutlinerItemDoubleClick(m_model.index(0, 0))); }, 2, true },
            { "a question to the handler", [this] { EXPECT_FALSE(m_handler->CanRename(VQ::EntityId(42))); }, 1, true },
            { "the level entity unregistered", [this] { EXPECT_TRUE(m_registry.UnregisterEntity(VQ::EntityId(42))); }, 1, false },
            { "the handler destroyed", [this] { m_handler.reset(); }, 1, false },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            if (!m_handler)
            {
                // Lets another case follow one that destroyed the handler.
                m_handler = std::make_unique<LevelRootUiHandler>();
            }
            (void)m_registry.UnregisterEntity(VQ::EntityId(42));
            // The result of the unregister above is dropped because 42 may not be registered, as
            // in the first round. The id is read from the current handler, which may be a new one.
            ASSERT_TRUE(m_registry.RegisterEntity(VQ::EntityId(42), m_handler->GetHandlerId()));
            m_focus.m_focusRequests.clear();
            m_focus.m_whileFocusing = test.fromInside;
            // Kept as a raw pointer because a case may reset m_handler during the call. It can
            // dangle afterwards, so the checks below use m_handler instead.
            LevelRootUiHandler* const clicked = m_handler.get();
            EXPECT_TRUE(clicked->OnOutlinerItemDoubleClick(m_model.index(0, 0)));
            EXPECT_EQ(m_focus.m_focusRequests.size(), test.requests);
            // When the handler was destroyed, nobody unregistered the entity explicitly, so the
            // registry itself has to stop handing out the dead handler.
            EXPECT_EQ(m_registry.GetHandler(VQ::EntityId(42)), test.handedOutAfter ? m_handler.get() : nullptr);
        }
        // A handler made again registers anew and is handed out for the level.
        m_handler = std::make_unique<LevelRootUiHandler>();
        // No unregister comes first here: registration has to succeed straight after the previous
        // handler was destroyed.
        ASSERT_TRUE(m_registry.RegisterEntity(VQ::EntityId(42), m_handler->GetHandlerId()));
        EXPECT_EQ(m_registry.GetHandler(VQ::EntityId(42)), m_handler.get());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // The prefab services belong to system components that may be deactivated and activated again while the
    // outliner stays open: a handler built before then asks the ones published now, not the freed ones.
    TEST_F(LevelRootUiHandlerTest, AHandlerBuiltBeforeItsServicesWereReplacedAsksTheCurrentOnes)
    {
        m_model.setData(m_model.index(0, 0), QVariant::fromValue<qulonglong>(42), Qt::UserRole + 2);
        struct Case
        {
            const char* name;
            std::function<bool()> answersNow;
        };
        const Case cases[] = {
            { "level file", [this] {
                 m_prefabs.m_path = VQ::IO::Path("/levels/Outdoor/Outdoor.prefab");
                 return m_handler->GenerateItemInfoString(VQ::EntityId(42)).contains("Outdoor.prefab");
             } },
            { "focus colour", [this] {
                 m_focus.m_focused = { 42 };
                 return Paint(0, false).pixelColor(30, 20) == QColor("#4A90E2");
             } },
            { "focus moved", [this] {
                 m_handler->OnOutlinerItemDoubleClick(m_model.index(0, 0));
                 return m_focus.m_focusRequests == std::vector<VQ::u64>{ 42 };
             } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            m_prefabs.Withdraw();
            m_focus.Withdraw();
            {
                auto prefabs = std::make_unique<VqTest::PrefabPublicStandIn>();
                auto focus = std::make_unique<FocusStandIn>();
                // The handler outlives this block but the two temporary services do not. Pointers
                // kept from its construction would dangle from the closing brace on.
                m_handler = std::make_unique<LevelRootUiHandler>();
            }
            m_prefabs.Publish();
            m_focus.Publish();
            EXPECT_TRUE(c.answersNow());
            m_prefabs.m_path = VQ::IO::Path();
            // Without this reset, 42 would still count as focused after the colour case. The
            // double click in the next case would then make no request, and its check for { 42 }
            // would fail.
            m_focus.m_focused.clear();
            m_focus.m_focusRequests.clear();
        }
    }

    TEST(LevelRootUiHandlerAlone, MissingPrefabInterfacesAreReported)
    {
        VqTest::EditorApplication();
        // Created before the handler, because the expected assert is raised in the handler's
        // constructor.
        VqTest::RecordingTrace trace;
        VqToolsFramework::Components::EditorEntityUiSystemComponent registry;
        LevelRootUiHandler handler;
        // Exactly one message is expected although the focus service is absent too; only the
        // prefab interface is reported at construction.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "LevelRootUiHandler - could not get PrefabPublicInterface on LevelRootUiHandler construction." });
        EXPECT_NE(handler.GetHandlerId(), 0u) << "still registered";
        // Without the prefab interface the handler has nobody to ask for a path, and it must
        // answer with an empty text.
        EXPECT_TRUE(handler.GenerateItemInfoString(VQ::EntityId(1)).isEmpty());
    }
} // namespace
