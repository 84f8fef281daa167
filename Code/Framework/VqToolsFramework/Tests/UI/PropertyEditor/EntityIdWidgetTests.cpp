/*
 * Runs an entity id label and its read-only line edit counterpart through the same typed tests,
 * then the label alone through a list of difficult names. The application stub decides which ids
 * have an entity, Listeners writes highlight and viewport requests into one ordered log, and the
 * tools double records selection requests. A test sets an id on the widget, sends it mouse events
 * and compares the shown text, the log and the recorded selections. The services are built before
 * the widget and outlive it, so requests made by a press have a listener.
 */
#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/UI/Outliner/EntityHighlightBus.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityIdQLabel.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityIdQLineEdit.h>

#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>
#include <ToolsComponents/RecordingToolsApplication.h>

#include <VqCore/Component/Entity.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EntityIdWidgetTests
{
    using namespace VqToolsFramework;

    // Owns the entities and finds them by a linear search in which the first match wins. The
    // returned pointer stays owned by the list, so clearing the list is how a test turns a known
    // id into one that is not found.
    class EntityApplication : public VqTest::ReflectionApplicationStub
    {
    public:
        VQ::Entity* FindEntity(const VQ::EntityId& id) override
        {
            for (auto& entity : m_entities)
            {
                if (entity->GetId() == id)
                {
                    return entity.get();
                }
            }
            return nullptr;
        }
        std::vector<std::unique_ptr<VQ::Entity>> m_entities;
    };

    //! The entity lists and the host's viewport requests, in one log.
    class Listeners
        : public EntityHighlightMessageBus::Handler
        , public EditorRequestBus::Handler
    {
    public:
        Listeners()
        {
            // Both bases bring a BusConnect of their own, so each call has to name its base; an
            // unqualified call would be ambiguous.
            EntityHighlightMessageBus::Handler::BusConnect();
            EditorRequestBus::Handler::BusConnect();
        }
        ~Listeners() override
        {
            EditorRequestBus::Handler::BusDisconnect();
            EntityHighlightMessageBus::Handler::BusDisconnect();
        }
        void EntityHighlightRequested(VQ::EntityId id) override
        {
            // The line is logged before the callback runs, so the request stays on record even
            // when the callback deletes the widget that made it.
            m_log.push_back("highlight " + std::to_string(VQ::u64(id)));
            if (m_onHighlight)
            {
                m_onHighlight();
            }
        }
        void EntityStrongHighlightRequested(VQ::EntityId id) override { m_log.push_back("strong " + std::to_string(VQ::u64(id))); }
        bool CanGoToSelectedEntitiesInViewports() override { return m_allowGoTo; }
        void GoToSelectedEntitiesInViewports() override { m_log.push_back("go to"); }

        void AddViewPane(const char*, const char*, const ViewPaneSettings&, const WidgetCreationFunc&) override {}
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return {}; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }

        bool m_allowGoTo = true;
        std::vector<std::string> m_log;
        // Runs inside the highlight request, while the widget's press is still being handled.
        std::function<void()> m_onHighlight;
    };

    // The label and the read-only line show and react alike.
    template<class Widget>
    class EntityIdWidgetTest : public VqTest::EditorTest
    {
    protected:
        EntityIdWidgetTest()
        {
            // Id 7 is the one entity that exists; the tests use 99 for an id without an entity.
            m_app.m_entities.push_back(std::make_unique<VQ::Entity>(VQ::EntityId(7), "Lamp"));
            // The size makes the click point (5, 12) fall inside the widget, near its left edge
            // and at half its height.
            m_widget.resize(160, 24);
            m_widget.show();
        }

        void DoubleClick() { QTest::mouseDClick(&m_widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 12)); }

        // Members are destroyed in reverse order, so the widget goes first, while the buses and
        // the application it may call still exist.
        EntityApplication m_app;
        VqTest::RecordingToolsApplication m_tools;
        Listeners m_listeners;
        Widget m_widget;
    };
    using Widgets = ::testing::Types<EntityIdQLabel, EntityIdQLineEdit>;
    TYPED_TEST_SUITE(EntityIdWidgetTest, Widgets);

    TYPED_TEST(EntityIdWidgetTest, ShowsTheOverrideElseTheNameElseNotFound)
    {
        struct Case
        {
            VQ::u64 id;
            const char* nameOverride;
            const char* shown;
        };
        // The rows fix the precedence: the invalid id shows nothing even with an override, then
        // the override wins, then the entity's name, then the fallback text. Id 99 with "Ghost"
        // therefore shows "Ghost", although no such entity exists.
        const Case cases[] = {
            { 7, "", "Lamp" },
            { 7, "Other", "Other" },
            { 99, "Ghost", "Ghost" },
            { 99, "", "(Entity not found)" },
            { VQ::u64(VQ::EntityId()), "Ignored", "" },
        };
        for (const Case& c : cases)
        {
            // Members of the fixture are reached through this, because the base class depends on
            // the widget type and its names are not found otherwise.
            this->m_widget.SetEntityId(VQ::EntityId(c.id), c.nameOverride);
            EXPECT_EQ(this->m_widget.text().toStdString(), c.shown) << c.id << " / " << c.nameOverride;
            EXPECT_EQ(this->m_widget.GetEntityId(), VQ::EntityId(c.id));
        }
    }

    class EntityIdLabelTest : public VqTest::EditorTest
    {
    };

    TEST_F(EntityIdLabelTest, AnEntityNameShowsAsItIsWhateverItHolds)
    {
        EntityApplication app;
        for (const char* name : VqTest::HostileNames)
        {
            // Every round reuses id 7, so the list is emptied at the end of the round; otherwise
            // the search would keep finding the first name.
            app.m_entities.push_back(std::make_unique<VQ::Entity>(VQ::EntityId(7), name));
            EntityIdQLabel label;
            label.SetEntityId(VQ::EntityId(7), {});
            EXPECT_EQ(VqTest::LabelShows(label).toStdString(), name) << "by its name";
            // No entity has id 99, so the text can only come from the override.
            label.SetEntityId(VQ::EntityId(99), name);
            EXPECT_EQ(VqTest::LabelShows(label).toStdString(), name) << "by the override";
            app.m_entities.clear();
        }
    }

    TYPED_TEST(EntityIdWidgetTest, APressHighlightsEvenTheInvalidIdAndCtrlPressPicksInstead)
    {
        QSignalSpy picks(&this->m_widget, SIGNAL(RequestPickObject()));
        // No id has been set yet, so this press reports the default id. It is the single line
        // expected in the log; the Ctrl press further down must add a pick and no highlight.
        QTest::mousePress(&this->m_widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 12));
        this->m_widget.SetEntityId(VQ::EntityId(7), {});
        QTest::mousePress(&this->m_widget, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 12));
        EXPECT_EQ(picks.count(), 1);
        EXPECT_EQ(this->m_listeners.m_log, (std::vector<std::string>{ "highlight " + std::to_string(VQ::u64(VQ::EntityId())) }));
    }

    // A highlight or a pick may rebuild the inspector that shows the field: the press ends without
    // touching the field or its parent once either is gone.
    TYPED_TEST(EntityIdWidgetTest, APressListenerMayDeleteTheFieldOrItsParent)
    {
        for (const Qt::KeyboardModifier modifier : { Qt::NoModifier, Qt::ControlModifier })
        {
            for (const bool deleteParent : { false, true })
            {
                SCOPED_TRACE(std::string(modifier == Qt::NoModifier ? "highlight" : "pick") + (deleteParent ? ", parent deleted" : ", field deleted"));
                // A QPointer becomes null when its object is destroyed, which lets the test ask
                // afterwards what survived the press.
                QPointer<QWidget> parent = new QWidget;
                QPointer<TypeParam> field = new TypeParam(parent);
                field->SetEntityId(VQ::EntityId(7), {});
                field->resize(160, 24);
                parent->show();
                int heard = 0;
                auto drop = [&]
                {
                    ++heard;
                    // Deleting the parent takes the field along as its child, so the field is gone
                    // in all four rounds and the parent in two.
                    delete (deleteParent ? parent.data() : static_cast<QWidget*>(field.data()));
                };
                if (modifier == Qt::NoModifier)
                {
                    this->m_listeners.m_onHighlight = drop;
                }
                else
                {
                    QObject::connect(field.data(), &TypeParam::RequestPickObject, drop);
                }
                QTest::mousePress(field.data(), Qt::LeftButton, modifier, QPoint(5, 12));
                // The callback refers to locals of this round, so it is dropped before they go out
                // of scope. A pick connection needs no such step, as it ends with the field.
                this->m_listeners.m_onHighlight = nullptr;
                EXPECT_EQ(heard, 1);
                EXPECT_TRUE(field.isNull());
                EXPECT_EQ(parent.isNull(), deleteParent);
                // Frees the parent where only the field was deleted; in the other rounds the
                // pointer is null and this does nothing.
                delete parent;
            }
        }
    }

    TYPED_TEST(EntityIdWidgetTest, ADoubleClickSelectsTheEntityAloneAndFramesItWhenTheHostAllows)
    {
        this->m_widget.SetEntityId(VQ::EntityId(7), {});
        this->m_listeners.m_log.clear();
        this->DoubleClick();
        ASSERT_EQ(this->m_tools.m_selectionRequests.size(), 1u);
        EXPECT_EQ(this->m_tools.m_selectionRequests[0], EntityIdList{ VQ::EntityId(7) });
        // The strong highlight has to be the last request, whereas "go to" may stand anywhere
        // before it.
        EXPECT_EQ(this->m_listeners.m_log.back(), "strong 7");
        EXPECT_NE(std::find(this->m_listeners.m_log.begin(), this->m_listeners.m_log.end(), "go to"), this->m_listeners.m_log.end());

        this->m_listeners.m_allowGoTo = false;
        this->m_listeners.m_log.clear();
        this->DoubleClick();
        // The selection requests were not cleared, so 2 means the second double click selected as
        // well: a host that refuses holds back the framing alone.
        EXPECT_EQ(this->m_tools.m_selectionRequests.size(), 2u);
        EXPECT_EQ(std::count(this->m_listeners.m_log.begin(), this->m_listeners.m_log.end(), "go to"), 0) << "the host refused";
    }

    TYPED_TEST(EntityIdWidgetTest, ADoubleClickOnADeletedEntityOnlyAsksForTheStrongHighlight)
    {
        this->m_widget.SetEntityId(VQ::EntityId(7), {});
        // The widget still holds id 7 although the entity is gone, as when an entity is deleted
        // while a field refers to it.
        this->m_app.m_entities.clear();
        this->m_listeners.m_log.clear();
        this->DoubleClick();
        EXPECT_TRUE(this->m_tools.m_selectionRequests.empty());
        std::vector<std::string> afterPress;
        for (const std::string& line : this->m_listeners.m_log)
        {
            // Leaves out plain highlight lines, which the press belonging to a double click may
            // log. A match at position 0 means the line starts with that word, so "strong 7" is
            // kept.
            if (line.rfind("highlight", 0) != 0)
            {
                afterPress.push_back(line);
            }
        }
        EXPECT_EQ(afterPress, (std::vector<std::string>{ "strong 7" }));
    }
} // namespace EntityIdWidgetTests
