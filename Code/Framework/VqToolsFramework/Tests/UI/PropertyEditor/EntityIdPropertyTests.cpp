/*
 * Tests the control that refers to an entity, and its handler: picking in the viewport, drops,
 * clearing, highlighting and the check of the services an entity provides. The application stub
 * finds entities among the ones the fixture gave it, while small bus handlers play the viewport,
 * the owning contexts and the container that takes further dropped entities. A picking control
 * listens on a bus for the chosen entity, so the tests that destroy one also check that no picker
 * and no pick cursor stay behind. The handler tests add an object tree or instance hierarchy to
 * see that the chosen id reaches the field.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/ComponentMode/ComponentModeSystemRequestBus.h>
#include <VqToolsFramework/Entity/EditorEntityIdContainer.h>
#include <VqToolsFramework/UI/Outliner/EntityHighlightBus.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityIdQLineEdit.h>
#include <VqToolsFramework/UI/PropertyEditor/InstanceDataHierarchy.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEntityIdCtrl.h>
#include <VqToolsFramework/ViewportSelection/EditorPickEntitySelection.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <VqFramework/Entity/EntityContextBus.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Serialization/EditContext.h>

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EntityIdPropertyTests
{
    using namespace VqToolsFramework;

    // Two contexts, so that a notification sent to one address can be told from one sent to both.
    const VQ::Uuid ContextA = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555551}");
    const VQ::Uuid ContextB = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555552}");
    // Kept as plain numbers and wrapped in VQ::Crc32 at each use, so what a component provides and
    // what a control requires match by value.
    constexpr VQ::u32 Light = 0x1111;
    constexpr VQ::u32 Shape = 0x2222;
    constexpr VQ::u32 Physics = 0x3333;

    // Provides one service and does nothing else, so an entity that holds it differs from the
    // empty one in its services alone.
    class LightComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(LightComponent, "{D17F0A39-2B4C-4D5E-8F60-7A8B9C0D1E01}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided) { provided.push_back(VQ::Crc32(Light)); }
        void Activate() override {}
        void Deactivate() override {}
    };

    // Provides two services at once. The same component can therefore satisfy a control that
    // requires Shape and clash with one that lists Physics as incompatible.
    class ShapeComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(ShapeComponent, "{D17F0A39-2B4C-4D5E-8F60-7A8B9C0D1E02}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
        {
            provided.push_back(VQ::Crc32(Shape));
            provided.push_back(VQ::Crc32(Physics));
        }
        void Activate() override {}
        void Deactivate() override {}
        // Reflect above is empty, so this field is registered by the one test that edits it.
        VQ::EntityId m_target;
    };

    //! The application answers for the test's entities.
    class EntityApplication : public VqTest::ReflectionApplicationStub
    {
    public:
        // Searches the owned entities in order and lends out a plain pointer. An id that none of
        // them has, such as 999 or the invalid one, gives null, which is how the tests get a
        // reference to a missing entity.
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

    //! Plays the owning context of one entity.
    class ContextOwner : public VqFramework::EntityIdContextQueryBus::Handler
    {
    public:
        // Connects at the address of one entity, so queries about other entities do not arrive
        // here. A test creates one owner for each entity whose context matters.
        ContextOwner(VQ::EntityId id, VQ::Uuid context)
            : m_context(context)
        {
            // Comes after m_context is initialised, so a query can't find it without a value.
            BusConnect(id);
        }
        ~ContextOwner() override { BusDisconnect(); }
        VqFramework::EntityContextId GetOwningContextId() override { return m_context; }
        VQ::Uuid m_context;
    };

    //! Records, in one shared log, what pick mode tells the viewport and the listeners.
    class Listener
        : public EditorPickModeNotificationBus::MultiHandler
        , public EditorInteractionSystemViewportSelectionRequestBus::Handler
        , public ComponentModeFramework::ComponentModeSystemRequestBus::Handler
    {
    public:
        // Keeps a reference to the log, which therefore has to be declared before the listener in
        // a test and outlive it.
        explicit Listener(std::vector<std::string>& log)
            : m_log(log)
        {
            // The same object listens at both context addresses, so Address has to ask the bus
            // which of them a call was sent to.
            EditorPickModeNotificationBus::MultiHandler::BusConnect(ContextA);
            EditorPickModeNotificationBus::MultiHandler::BusConnect(ContextB);
            EditorInteractionSystemViewportSelectionRequestBus::Handler::BusConnect(VQ::Uuid());
            ComponentModeFramework::ComponentModeSystemRequestBus::Handler::BusConnect();
        }
        ~Listener() override
        {
            // The bus bases bring members of the same name, so each call has to be qualified with
            // its base to compile.
            EditorPickModeNotificationBus::MultiHandler::BusDisconnect();
            EditorInteractionSystemViewportSelectionRequestBus::Handler::BusDisconnect();
            ComponentModeFramework::ComponentModeSystemRequestBus::Handler::BusDisconnect();
        }
        void OnEntityPickModeStarted() override { m_log.push_back("started " + Address()); }
        void OnEntityPickModeStopped() override { m_log.push_back("stopped " + Address()); }
        void SetHandler(const ViewportSelectionRequestsBuilderFn& builder) override
        {
            // Runs the builder with null arguments, since it matters here only whether something
            // is built: an object is logged as picks, a null result as null.
            m_log.push_back(builder(nullptr, nullptr) ? "viewport picks" : "viewport null");
        }
        void SetDefaultHandler() override { m_log.push_back("viewport default"); }
        const EditorVisibleEntityDataCacheInterface* GetEntityDataCache() const override { return nullptr; }
        bool InternalHandleMouseViewportInteraction(const ViewportInteraction::MouseInteractionEvent&) override { return false; }
        bool InComponentMode() override { return m_inComponentMode; }

        // Works while a notification is being delivered, when the bus knows the current address.
        // Whatever is not ContextA reads as B, a missing id included.
        std::string Address() const
        {
            const VQ::Uuid* id = EditorPickModeNotificationBus::GetCurrentBusId();
            return id && *id == ContextA ? "A" : "B";
        }
        std::vector<std::string>& m_log;
        // Set by a test to pretend that component mode is active; the control asks for it through
        // InComponentMode.
        bool m_inComponentMode = false;
    };

    // Plays the container around the control. It takes the dropped entities beyond the first,
    // which the control can't hold itself.
    class Adder : public PropertyEditorGUIMessagesBus::Handler
    {
    public:
        Adder() { BusConnect(); }
        ~Adder() override { BusDisconnect(); }
        void AddElementsToParentContainer(QWidget*, std::size_t count, const FillDataClassCallback& fill) override
        {
            VQ::Serialize::ClassElement element;
            // Tells the fill callback what the first argument points to, so the type has to match
            // the id declared in the loop.
            element.m_typeId = VQ::VqTypeInfo<VQ::EntityId>::Uuid();
            for (std::size_t i = 0; i < count; ++i)
            {
                VQ::EntityId id;
                // An element that the callback turns down is skipped, so m_added may end up
                // shorter than count.
                if (fill(&id, &element, true, nullptr))
                {
                    m_added.push_back(id);
                }
            }
        }
        std::vector<VQ::EntityId> m_added;
    };

    //! The log with each run of notifications to several addresses in address order (the bus sends them in its own order).
    std::vector<std::string> Normalised(std::vector<std::string> log)
    {
        for (auto run = log.begin(); run != log.end();)
        {
            // The kind of an entry is its first word: started for started A, first for first
            // completes.
            const std::string kind = run->substr(0, run->find(' '));
            // Ends the run at the first entry of another kind. The space after the kind keeps a
            // longer word with the same beginning from counting as equal.
            auto end = std::find_if(run, log.end(), [&kind](const std::string& entry) { return entry.rfind(kind + " ", 0) != 0; });
            if (kind == "started" || kind == "stopped")
            {
                // Turns stopped B, stopped A into stopped A, stopped B. Entries of other kinds
                // keep their places, since their order is what the tests are after.
                std::sort(run, end);
            }
            // An entry without a space does not match its own kind, so end equals run. The extra
            // step keeps the loop from standing still there.
            run = end == run ? end + 1 : end;
        }
        return log;
    }

    class EntityIdPropertyTest : public VqTest::EditorTest
    {
    protected:
        EntityIdPropertyTest()
        {
            VQ::EntityId::Reflect(&m_app.Serialize());
            EditorEntityIdContainer::Reflect(&m_app.Serialize());
            m_lightDescriptor.reset(LightComponent::CreateDescriptor());
            m_shapeDescriptor.reset(ShapeComponent::CreateDescriptor());
            auto lit = std::make_unique<VQ::Entity>(VQ::EntityId(101), "Lamp");
            // The order of the two components matters. The tooltip test expects the light first,
            // and the last test takes the entity's last component to be the shape.
            lit->AddComponent(new LightComponent());
            lit->AddComponent(new ShapeComponent());
            // Lamp has to be the first entity, because the last test fetches it with front().
            m_app.m_entities.push_back(std::move(lit));
            // Has no components and so provides no service. Ids such as 103 and 999 belong to no
            // entity at all.
            m_app.m_entities.push_back(std::make_unique<VQ::Entity>(VQ::EntityId(102), "Empty"));
        }

        // Packs the ids, in the order given, into the payload that the control reads on a drop.
        // They need not belong to an entity.
        static std::unique_ptr<QMimeData> Mime(std::vector<VQ::u64> ids)
        {
            EditorEntityIdContainer container;
            for (VQ::u64 id : ids)
            {
                container.m_entityIds.push_back(VQ::EntityId(id));
            }
            VQStd::vector<char> buffer;
            container.ToBuffer(buffer);
            auto mime = std::make_unique<QMimeData>();
            // This QByteArray constructor copies the bytes, so the payload outlives the local
            // buffer.
            mime->setData(EditorEntityIdContainer::GetMimeType(), QByteArray(buffer.data(), static_cast<int>(buffer.size())));
            return mime;
        }

        // Plays a drag onto the control and tells whether the drop was accepted. The drop is sent
        // whatever the enter led to, so a refusal has to hold at the drop as well.
        static bool Drop(PropertyEntityIdCtrl& control, const QMimeData& mime)
        {
            // As a drag does: the enter comes first, then the drop.
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&control, &enter);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            // Starts the drop as not accepted, so the result reflects a decision the control made.
            drop.setAccepted(false);
            QApplication::sendEvent(&control, &drop);
            return drop.isAccepted();
        }

        VqTest::RecordingTrace m_trace;
        EntityApplication m_app;
        std::unique_ptr<VQ::ComponentDescriptor> m_lightDescriptor;
        std::unique_ptr<VQ::ComponentDescriptor> m_shapeDescriptor;
    };

    TEST_F(EntityIdPropertyTest, StartingPickModeStopsTheOtherPickerFirst)
    {
        std::vector<std::string> log;
        Listener listener(log);
        PropertyEntityIdCtrl first;
        PropertyEntityIdCtrl second;
        // The second control is tied to one context, the first to none, which is why their start
        // notifications below reach different addresses.
        second.SetAcceptedEntityContext(ContextA);
        QObject::connect(&first, &PropertyEntityIdCtrl::OnPickStart, [&log]() { log.push_back("first starts"); });
        QObject::connect(&first, &PropertyEntityIdCtrl::OnPickComplete, [&log]() { log.push_back("first completes"); });
        QObject::connect(&second, &PropertyEntityIdCtrl::OnPickStart, [&log]() { log.push_back("second starts"); });

        first.StartEntityPickMode();
        EXPECT_TRUE(first.GetPickButton()->isChecked());
        // Emptied so that the log shows just what the second start causes.
        log.clear();
        // One control picks at a time. The first has to finish completely, with the viewport set
        // back to its default, before the new picker goes in; the other way round, the reset would
        // throw the new picker out.
        second.StartEntityPickMode();
        EXPECT_FALSE(first.GetPickButton()->isChecked());
        EXPECT_FALSE(first.IsPicking());
        EXPECT_TRUE(second.IsPicking());
        // A set context hears the start alone; the stop goes to every address.
        EXPECT_EQ(Normalised(log), (std::vector<std::string>{ "first completes", "viewport default", "stopped A", "stopped B", "second starts", "viewport picks",
                           "started A" }));

        log.clear();
        second.OnEscape();
        EXPECT_FALSE(second.IsPicking());
        // In component mode the viewport's handler is not the control's to replace. A start and a
        // stop still notify, at both addresses as the first control has no context, but neither
        // viewport entry may show up in the log.
        listener.m_inComponentMode = true;
        log.clear();
        first.StartEntityPickMode();
        first.StopEntityPickMode();
        EXPECT_EQ(Normalised(log), (std::vector<std::string>{ "first starts", "started A", "started B", "first completes", "stopped A", "stopped B" }))
            << "component mode keeps its viewport";
    }

    TEST_F(EntityIdPropertyTest, PickModeTakesBackOnlyTheCursorItSet)
    {
        // Qt keeps override cursors on a stack, so one restore too many would take away this
        // cursor, which the control did not set.
        QApplication::setOverrideCursor(Qt::WaitCursor); // the application is busy
        {
            // The inner block destroys the control before the check, so its destructor is covered
            // along with the stop.
            PropertyEntityIdCtrl idle;
            idle.StopEntityPickMode();
        }
        ASSERT_NE(QApplication::overrideCursor(), nullptr) << "an idle control, also going away, leaves the application's cursor";
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

        PropertyEntityIdCtrl control;
        control.StartEntityPickMode();
        control.StartEntityPickMode(); // stops its own pick first, then picks again
        EXPECT_NE(QApplication::overrideCursor()->shape(), Qt::WaitCursor) << "the pick cursor is on top while picking";
        control.StopEntityPickMode();
        // The second stop finds no pick and must not restore a cursor again, or the wait cursor
        // would go.
        control.StopEntityPickMode();
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Takes back the test's own wait cursor. One left over after this could only come from a
        // pick that set the cursor more often than it restored it.
        QApplication::restoreOverrideCursor();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "one pick cursor set, one taken back";
    }

    TEST_F(EntityIdPropertyTest, AControlDeletedAsItsPickStartsLeavesNoPickerAndNoCursorBehind)
    {
        // The panel that holds the control may close when a pick begins.
        QWidget panel;
        auto* control = new PropertyEntityIdCtrl(&panel);
        ASSERT_TRUE(VqTest::ShowExposed(panel));
        // Deletes at once and not with deleteLater, so the code that sent OnPickStart returns into
        // a control that no longer exists and must not touch it.
        QObject::connect(control, &PropertyEntityIdCtrl::OnPickStart, control, [control]() { delete control; });
        // Turns null with the deletion; the plain pointer is used just once more, to reach the
        // button before the click.
        const QPointer<PropertyEntityIdCtrl> watched(control);
        QTest::mouseClick(control->GetPickButton(), Qt::LeftButton);
        EXPECT_TRUE(watched.isNull());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the pick cursor went with the control";
        std::size_t pickers = 0;
        // Returning true keeps the enumeration going, so the count covers all connected pickers
        // and not just the first.
        EditorPickModeRequestBus::EnumerateHandlers([&pickers](EditorPickModeRequests*) { ++pickers; return true; });
        EXPECT_EQ(pickers, 0u) << "no picker is left on the bus";
        // Sends a pick that nobody should receive. A handler still connected would be called here
        // on the deleted control.
        EditorPickModeRequestBus::Broadcast(&EditorPickModeRequests::PickModeSelectEntity, VQ::EntityId(101));
    }

    TEST_F(EntityIdPropertyTest, APickShowsAValidEntityAndIgnoresTheInvalidOne)
    {
        PropertyEntityIdCtrl control;
        std::vector<VQ::EntityId> changes;
        QObject::connect(&control, &PropertyEntityIdCtrl::OnEntityIdChanged, [&changes](VQ::EntityId id) { changes.push_back(id); });
        control.StartEntityPickMode();
        // A default EntityId is the invalid one. It must neither change the control nor end the
        // pick, as the press below still has to get through.
        EditorPickModeRequestBus::Broadcast(&EditorPickModeRequests::PickModeSelectEntity, VQ::EntityId());
        EXPECT_TRUE(changes.empty());
        // Goes through the viewport's selection object instead of straight to the bus, and this is
        // the path that also ends pick mode.
        EditorPickEntitySelection(nullptr, nullptr).OnLeftMousePress(VQ::EntityId(101));
        EXPECT_EQ(changes, (std::vector<VQ::EntityId>{ VQ::EntityId(101) }));
        EXPECT_EQ(control.GetLineEdit()->text(), "Lamp");
        EXPECT_FALSE(control.IsPicking()) << "the viewport pick ends pick mode";

        // The stub holds no entity 999, so the field says that it is missing. That differs from a
        // cleared reference, whose text is empty.
        control.SetCurrentEntityId(VQ::EntityId(999), false, {});
        EXPECT_EQ(control.GetLineEdit()->text(), "(Entity not found)");
        control.ClearEntityId();
        // Clearing counts as a change and is reported with the invalid id.
        EXPECT_EQ(changes.back(), VQ::EntityId());
        EXPECT_TRUE(control.GetLineEdit()->text().isEmpty());
    }

    TEST_F(EntityIdPropertyTest, APlainClickHighlightsTheEntityAndACtrlClickPicksInstead)
    {
        struct Highlighter : EntityHighlightMessageBus::Handler
        {
            // Connected for the whole test, so the list gathers the requests of all three clicks
            // in order.
            Highlighter() { BusConnect(); }
            ~Highlighter() override { BusDisconnect(); }
            void EntityHighlightRequested(VQ::EntityId id) override { m_requests.push_back(id); }
            std::vector<VQ::EntityId> m_requests;
        } highlighter;
        PropertyEntityIdCtrl control;
        control.resize(200, 24);
        ASSERT_TRUE(VqTest::ShowExposed(control));
        QWidget* field = control.GetLineEdit();
        const QPoint inside(10, field->height() / 2);

        // The field is still empty, so this click asks for the invalid id; the one after the next
        // line asks for 101.
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, inside);
        control.SetCurrentEntityId(VQ::EntityId(101), false, {});
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, inside);
        EXPECT_EQ(highlighter.m_requests, (std::vector<VQ::EntityId>{ VQ::EntityId(), VQ::EntityId(101) }))
            << "every plain click asks, an empty field too";
        EXPECT_FALSE(control.IsPicking());

        QTest::mouseClick(field, Qt::LeftButton, Qt::ControlModifier, inside);
        EXPECT_TRUE(control.IsPicking());
        EXPECT_EQ(highlighter.m_requests.size(), 2u) << "a Ctrl-click picks and highlights nothing";
        control.StopEntityPickMode();
    }

    TEST_F(EntityIdPropertyTest, ServiceRequirementsAreCheckedAgainstTheReferencedComponents)
    {
        PropertyEntityIdCtrl control;
        const VQ::Crc32 required[] = { VQ::Crc32(Light), VQ::Crc32(Shape) };
        // Both services are required and each comes from a different component of Lamp, which is
        // why the tooltip lists two.
        control.SetRequiredServices(required);
        control.SetCurrentEntityId(VQ::EntityId(101), false, {});
        EXPECT_FALSE(control.property("MismatchedServices").toBool());
        EXPECT_EQ(control.GetLineEdit()->toolTip().toStdString(),
            "Required services are satisfied by the following components on Lamp:\n\n\tLightComponent\n\tShapeComponent");

        // The entity exists but has no components, so neither requirement is met.
        control.SetCurrentEntityId(VQ::EntityId(102), false, {});
        EXPECT_TRUE(control.property("MismatchedServices").toBool());
        EXPECT_EQ(control.GetLineEdit()->toolTip(), "Service requirements are not met by the referenced entity.");

        const VQ::Crc32 incompatible[] = { VQ::Crc32(Physics) };
        // With the requirements gone, the incompatible service is the one reason left for a
        // mismatch. Lamp gets it from the shape component, which provides Physics next to Shape.
        control.SetRequiredServices({});
        control.SetIncompatibleServices(incompatible);
        control.SetCurrentEntityId(VQ::EntityId(101), false, {});
        EXPECT_TRUE(control.property("MismatchedServices").toBool());

        // No entity means nothing to check, so the mismatch goes.
        control.ClearEntityId();
        EXPECT_FALSE(control.property("MismatchedServices").toBool());
        EXPECT_EQ(control.GetLineEdit()->toolTip(), "Service requirements are not met by the referenced entity.") << "an empty tooltip keeps the old one";
    }

    TEST_F(EntityIdPropertyTest, DropsSetTheFirstEntityAndAppendTheRestUnlessRefused)
    {
        // The lamp belongs to one context and the empty entity to the other; 103 has no owner at
        // all.
        ContextOwner lampOwner(VQ::EntityId(101), ContextA);
        ContextOwner emptyOwner(VQ::EntityId(102), ContextB);
        PropertyEntityIdCtrl control;
        Adder adder;
        // No context is set on the control yet, so the drop is taken. It keeps 101 itself and
        // passes 102 and 103 on to the adder, although no entity has the id 103.
        EXPECT_TRUE(Drop(control, *Mime({ 101, 102, 103 })));
        EXPECT_EQ(control.GetEntityId(), VQ::EntityId(101));
        EXPECT_EQ(adder.m_added, (std::vector<VQ::EntityId>{ VQ::EntityId(102), VQ::EntityId(103) }));

        control.SetAcceptedEntityContext(ContextA);
        // Entity 102 comes first and belongs to ContextB, so the whole drop is refused although
        // 101 behind it would fit. The control keeps its old id.
        EXPECT_FALSE(Drop(control, *Mime({ 102, 101 }))) << "only the first entity's context counts";
        EXPECT_EQ(control.GetEntityId(), VQ::EntityId(101));

        control.SetAcceptsDrops(false);
        // The payload holds 101 alone, whose context is accepted, so this refusal comes from the
        // drop switch.
        EXPECT_FALSE(Drop(control, *Mime({ 101 })));

        // Damaged and foreign payloads are refused.
        EditorEntityIdContainer container;
        // QMimeData returns the bytes as a QByteArray of its own, which stays valid after the
        // temporary payload is gone at the end of the line.
        const QByteArray good = Mime({ 101, 102 })->data(EditorEntityIdContainer::GetMimeType());
        // Goes from nothing at all through noise to good payloads cut short, whose beginning looks
        // right. The last entry gives its length because the literal contains zero bytes, at which
        // the plain constructor would stop.
        for (const QByteArray& bad : { QByteArray(), QByteArray("garbage"), QByteArray(64, '\xff'), good.left(good.size() / 2),
                 good.left(24), QByteArray("VQEI\x01\x00\x00\x00", 8) })
        {
            EXPECT_FALSE(container.FromBuffer(bad.constData(), static_cast<std::size_t>(bad.size()))) << bad.toHex().toStdString();
            EXPECT_TRUE(container.m_entityIds.empty());
        }
        EXPECT_TRUE(container.FromBuffer(good.constData(), static_cast<std::size_t>(good.size())));
        EXPECT_EQ(container.m_entityIds.size(), 2u);
        // A refused payload keeps the list read before.
        EXPECT_FALSE(container.FromBuffer("garbage", 7));
        EXPECT_EQ(container.m_entityIds, (EntityIdList{ VQ::EntityId(101), VQ::EntityId(102) }));
        // The stream reader tolerates a missing end marker and bytes after it; what it accepts is exactly the list written.
        for (const QByteArray& edge : { good.left(good.size() - 1), good + 'x' })
        {
            // A fresh container each time, so that a list found after reading can't be left over
            // from the payload before.
            EditorEntityIdContainer read;
            // Either answer passes here. The test insists on the content of an accepted payload,
            // not on whether the reader takes it.
            if (read.FromBuffer(edge.constData(), static_cast<std::size_t>(edge.size())))
            {
                EXPECT_EQ(read.m_entityIds, (EntityIdList{ VQ::EntityId(101), VQ::EntityId(102) }));
            }
        }
        // A drag may carry no data, and null has to give false rather than a crash.
        EXPECT_FALSE(control.IsCorrectMimeData(nullptr));
    }

    // The edited object of the next test. It starts at 101, so clearing it and choosing 102 are
    // both real changes.
    struct Pointer
    {
        VQ_TYPE_INFO(Pointer, "{5B0E7C21-9A4D-4E63-8F17-2C3D4E5F6A71}")
        VQ::EntityId m_target = VQ::EntityId(101);
    };

    TEST_F(EntityIdPropertyTest, AControlItsEditorDestroysWhenAnEntityIsChosenGoesOnlyAfterTheInputIsHandled)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        m_app.Serialize().Class<Pointer>()->Field("target", &Pointer::m_target);
        struct Case
        {
            const char* m_what;
            VQ::EntityId m_expected;
            std::function<void(PropertyEntityIdCtrl&)> m_choose;
        };
        const Case cases[] = {
            { "clear button", VQ::EntityId(),
                [](PropertyEntityIdCtrl& control)
                {
                    QToolButton* clear = VqQtComponents::LineEdit::getClearButton(control.GetLineEdit());
                    // A failing ASSERT inside the lambda leaves just the lambda; the test body
                    // then goes on to its own checks.
                    ASSERT_NE(clear, nullptr);
                    // The button of a read-only field is enabled by the library's style, which these tests do not run.
                    clear->setEnabled(true);
                    QTest::mouseClick(clear, Qt::LeftButton);
                } },
            { "a pick in the viewport", VQ::EntityId(102),
                [](PropertyEntityIdCtrl& control)
                {
                    // Starts the pick with the button, as a user does, so the button's own
                    // handling is part of the input.
                    QTest::mouseClick(control.GetPickButton(), Qt::LeftButton);
                    ASSERT_TRUE(control.IsPicking());
                    EditorPickEntitySelection(nullptr, nullptr).OnLeftMousePress(VQ::EntityId(102));
                } },
            { "a drop", VQ::EntityId(102), [](PropertyEntityIdCtrl& control) { Drop(control, *Mime({ 102 })); } },
        };
        // Three ways to choose times two moments of destruction make six runs.
        for (const Case& c : cases)
        for (const bool whenWritten : { false, true })
        {
            SCOPED_TRACE(c.m_what);
            SCOPED_TRACE(whenWritten ? "destroyed as the entity is written" : "destroyed as the edit ends");
            EntityIdPropertyHandler handler;
            Pointer pointer;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Pointer*>{ &pointer });
            InstanceDataNode* target = tree.Field("target");
            QWidget host;
            QPointer<QWidget> control = VqTest::ShownControl(handler, host, target, 240);
            ASSERT_TRUE(control);
            VqTest::HandlerOwningEditor editor(handler, control, target);
            // Exactly one of the two flags is set in a run, so the control is given up either when
            // the edit ends or, earlier, as the id is written.
            editor.m_destroyWhenFinished = !whenWritten;
            editor.m_destroyWhenWritten = whenWritten;
            // The button, the pick or the drop goes on after the control has told of the new entity.
            c.m_choose(*static_cast<PropertyEntityIdCtrl*>(control.data()));
            EXPECT_EQ(pointer.m_target, c.m_expected);
            EXPECT_EQ(editor.m_writes, 1);
            EXPECT_EQ(editor.m_finished, whenWritten ? 0 : 1) << "an edit is ended only by the control still editing";
            VqTest::ExpectGoneOnceTheInputIsHandled(editor, control);
            EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "no pick cursor is left behind";
            // A control destroyed in the middle of its pick could still be on the bus, where the
            // next pick would reach it.
            std::size_t pickers = 0;
            EditorPickModeRequestBus::EnumerateHandlers([&pickers](EditorPickModeRequests*) { ++pickers; return true; });
            EXPECT_EQ(pickers, 0u) << "no picker is left on the bus";
        }
    }

    TEST_F(EntityIdPropertyTest, TheHandlerEditsEntityIdsInTheContextOfTheirComponent)
    {
        // The edited component sits on entity 101, so this owner's answer, ContextA, is the
        // context expected for picking further down.
        ContextOwner lampOwner(VQ::EntityId(101), ContextA);
        m_app.Serialize().Class<ShapeComponent, VQ::Component>()->Field("target", &ShapeComponent::m_target);
        // The first attribute names Light as the required service, and the false in the second
        // hides the pick button.
        m_app.Serialize().CreateEditContext()->Class<ShapeComponent>("Shape", "")
            ->DataElement(0, &ShapeComponent::m_target, "Target", "")
            ->Attribute(VQ::AttributeId(0x4D7D0865), VQ::Crc32(Light))
            ->Attribute(VQ::AttributeId(0xC40252DD), false);
        VQ::Component::ReflectComponent(&m_app.Serialize());
        // The cast is unchecked and relies on the fixture adding the shape component last and the
        // lamp first.
        auto* shape = static_cast<ShapeComponent*>(m_app.m_entities.front()->GetComponents().back());
        shape->m_target = VQ::EntityId(101);

        EntityIdPropertyHandler handler;
        EXPECT_EQ(handler.GetHandlerName(), VQ::u32(VQ::Crc32("EntityId")));
        EXPECT_TRUE(handler.IsDefaultHandler());
        std::unique_ptr<PropertyEntityIdCtrl> control(static_cast<PropertyEntityIdCtrl*>(handler.CreateGUI(nullptr)));
        InstanceDataHierarchy hierarchy;
        hierarchy.AddRootInstance(shape, VQ::VqTypeInfo<ShapeComponent>::Uuid());
        // The child nodes come from this call, so it has to run before the search below.
        hierarchy.Build(&m_app.Serialize(), 0);
        InstanceDataNode* target = nullptr;
        for (InstanceDataNode& child : hierarchy.GetChildren())
        {
            // Compares the display name from the edit context, Target with a capital, not the
            // serialized name target. With no match the pointer stays null and the assertion below
            // ends the test.
            target = GetNodeDisplayName(child) == "Target" ? &child : target;
        }
        ASSERT_NE(target, nullptr);
        // The attributes go in before the value, so the required service is already set when the
        // entity is shown.
        handler.ConsumeAttributes_Internal(control.get(), target);
        handler.ReadValuesIntoGUI_Internal(control.get(), target);
        EXPECT_EQ(control->GetPickModeEntityContextId(), ContextA);
        EXPECT_EQ(control->GetLineEdit()->text(), "Lamp");
        EXPECT_TRUE(control->GetPickButton()->isHidden()) << "the attribute hides the pick button";
        EXPECT_FALSE(control->property("MismatchedServices").toBool()) << "the single required service is provided";

        // Changes the control alone. No editor is attached to pass the change on, so the write is
        // called by hand to bring 102 into the component.
        control->SetCurrentEntityId(VQ::EntityId(102), false, {});
        handler.WriteGUIValuesIntoProperty_Internal(control.get(), target);
        EXPECT_EQ(shape->m_target, VQ::EntityId(102));
    }
} // namespace EntityIdPropertyTests
