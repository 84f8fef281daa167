/*
 * Tests how an entity's icon is chosen, resolved to a path, turned into a viewport texture id and
 * announced when it changes. One object plays the surrounding editor: it supplies component icons,
 * the inspector order, the asset catalog and icon ids from plain fields, and records requests and
 * announcements. Tests attach components, set the order, start the entity and then read the path
 * and the hidden flag over the icon component's bus. The later tests act from inside an
 * announcement, destroying the entity, choosing another icon or restarting the entity, so the icon
 * component has to cope with state that changed while it was notifying.
 */
#include "RecordingToolsApplication.h"

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/ToolsComponents/EditorEntityIconComponent.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>
#include <VqToolsFramework/Viewport/EditorViewportIconDisplayInterface.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/EditContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using VqToolsFramework::Components::EditorComponentBase;
    using VqToolsFramework::Components::EditorEntityIconComponent;
    using VqToolsFramework::Components::TransformComponent;

    //! Components the inspector shows and may reorder; Marker asks for no viewport icon while its flag is set.
    class Light : public EditorComponentBase
    {
    public:
        VQ_EDITOR_COMPONENT(Light, "{A1C6E1D0-5E4F-4B55-9B7A-1C2D3E4F5A01}", EditorComponentBase)
        static void Reflect(VQ::ReflectContext*) {}
    };
    class Mesh : public EditorComponentBase
    {
    public:
        VQ_EDITOR_COMPONENT(Mesh, "{A1C6E1D0-5E4F-4B55-9B7A-1C2D3E4F5A02}", EditorComponentBase)
        static void Reflect(VQ::ReflectContext*) {}
    };
    // Its preference is a constant attribute given in the fixture's reflection, so every instance
    // asks alike. It has no entry among the component icons either.
    class Marker : public EditorComponentBase
    {
    public:
        VQ_EDITOR_COMPONENT(Marker, "{A1C6E1D0-5E4F-4B55-9B7A-1C2D3E4F5A03}", EditorComponentBase)
        static void Reflect(VQ::ReflectContext*) {}
    };
    //! Asks for no viewport icon through a member of its own, so each instance may answer apart.
    class MemberMarker : public EditorComponentBase
    {
    public:
        VQ_EDITOR_COMPONENT(MemberMarker, "{A1C6E1D0-5E4F-4B55-9B7A-1C2D3E4F5A04}", EditorComponentBase)
        static void Reflect(VQ::ReflectContext*) {}
        // The edit attribute in the fixture points at this member, so a test can change the answer
        // while the entity is active.
        bool m_preferNoIcon = true;
    };

    //! The host, the inspector order, the viewport's icons and the asset catalog, answering from fields and counting what is asked.
    class World
        : public EditorRequestBus::Handler
        , public EditorInspectorComponentRequestBus::Handler
        , public EditorEntityIconComponentNotificationBus::Handler
        , public VQ::Data::AssetCatalogRequestBus::Handler
        , public AssetSystem::AssetSystemRequestBus::Handler
        , public EditorViewportIconDisplayInterface
    {
    public:
        // The inspector and notification buses are addressed by entity, so the id must match the
        // entity under test. The other three buses are joined without an address.
        explicit World(VQ::EntityId id)
        {
            EditorRequestBus::Handler::BusConnect();
            EditorInspectorComponentRequestBus::Handler::BusConnect(id);
            EditorEntityIconComponentNotificationBus::Handler::BusConnect(id);
            VQ::Data::AssetCatalogRequestBus::Handler::BusConnect();
            AssetSystem::AssetSystemRequestBus::Handler::BusConnect();
            // Makes this object the one that the icon component finds when it asks for viewport
            // icon ids.
            VQ::Interface<EditorViewportIconDisplayInterface>::Register(this);
        }
        ~World() override
        {
            VQ::Interface<EditorViewportIconDisplayInterface>::Unregister(this);
            EditorRequestBus::Handler::BusDisconnect();
            EditorInspectorComponentRequestBus::Handler::BusDisconnect();
            EditorEntityIconComponentNotificationBus::Handler::BusDisconnect();
            VQ::Data::AssetCatalogRequestBus::Handler::BusDisconnect();
            AssetSystem::AssetSystemRequestBus::Handler::BusDisconnect();
        }

        void AddViewPane(const char*, const char*, const ViewPaneSettings&, const WidgetCreationFunc&) override {}
        void OpenLuaEditor(const char*) override {}
        // None of the tests expects this name, so an icon component that fell back to it by
        // mistake would fail the path checks.
        VQStd::string GetDefaultEntityIcon() override { return "Default.svg"; }
        // A type without an entry gives an empty string, which is the case for the marker classes
        // and for the icon component itself.
        VQStd::string GetComponentIconPath(const VQ::Uuid& type, VQ::Crc32, VQ::Component*) override
        {
            auto found = m_componentIcons.find(type);
            return found == m_componentIcons.end() ? VQStd::string() : found->second;
        }
        ComponentOrderArray GetComponentOrderArray() override { return m_order; }
        void SetComponentOrderArray(const ComponentOrderArray& order) override { m_order = order; }
        // Keeps every announced id in order, including invalid ones, so tests can count
        // announcements as well as compare them.
        void OnEntityIconChanged(const VQ::Data::AssetId& id) override { m_changes.push_back(id); }
        // Knows a single asset. Any other id gets a default info without a path, which stands for
        // an icon missing from the catalog.
        VQ::Data::AssetInfo GetAssetInfoById(const VQ::Data::AssetId& id) override
        {
            VQ::Data::AssetInfo info;
            if (id == m_knownIcon)
            {
                info.m_assetId = id;
                info.m_assetType = VQ::Uuid::CreateString("{78802ABF-9595-463A-8D2B-D022F906F9B1}");
                info.m_relativePath = "icons/chosen.svg";
            }
            return info;
        }
        // Turns icons/chosen.svg into /project/icons/chosen.svg. The prefix in a tested path shows
        // that the product path was resolved and not passed on as it was.
        bool GetFullSourcePathFromRelativeProductPath(const VQStd::string& relative, VQStd::string& full) override
        {
            full = "/project/" + relative;
            return true;
        }
        bool GetSourceInfoBySourceUUID(const VQ::Uuid&, VQ::Data::AssetInfo&, VQStd::string&) override { return false; }
        // Returns the number of requests so far as the id: the first request gets 1, the second
        // gets 2. A repeated request for the same path would therefore give a different id and
        // also show in the list.
        IconId GetIconIdForPath(VQStd::string_view path) override
        {
            m_iconRequests.emplace_back(path);
            return static_cast<IconId>(m_iconRequests.size());
        }

        std::map<VQ::Uuid, VQStd::string> m_componentIcons;
        ComponentOrderArray m_order;
        std::vector<VQ::Data::AssetId> m_changes;
        std::vector<std::string> m_iconRequests;
        VQ::Data::AssetId m_knownIcon{ VQ::Uuid::CreateString("{5C1A0B2E-7D3F-4A6B-9C8D-0E1F2A3B4C5D}"), 0 };
    };

    class EntityIconTest : public ::testing::Test
    {
    protected:
        // The edit context is created ahead of the reflection calls, so it is in place while the
        // classes are reflected. The test classes enter the serialize context before their edit
        // data is given.
        EntityIconTest()
        {
            VQ::SerializeContext& serialize = m_app.Serialize();
            VQ::EditContext* edit = serialize.CreateEditContext();
            VQ::Entity::Reflect(&serialize);
            EditorComponentBase::Reflect(&serialize);
            TransformComponent::Reflect(&serialize);
            EditorEntityIconComponent::Reflect(&serialize);
            serialize.Class<Light, EditorComponentBase>();
            serialize.Class<Mesh, EditorComponentBase>();
            serialize.Class<Marker, EditorComponentBase>();
            serialize.Class<MemberMarker, EditorComponentBase>();
            edit->Class<Light>("Light", "");
            edit->Class<Mesh>("Mesh", "");
            // The two marker classes differ in how the attribute is given: a fixed true here, and
            // a pointer to a member below, which has to be read from an instance.
            edit->Class<Marker>("Marker", "")->ClassElement(VQ::Crc32("EditorData"), "")->Attribute(VQ::Crc32("PreferNoViewportIcon"), true);
            edit->Class<MemberMarker>("Member marker", "")
                ->ClassElement(VQ::Crc32("EditorData"), "")
                ->Attribute(VQ::Crc32("PreferNoViewportIcon"), &MemberMarker::m_preferNoIcon);
            // Lookups by id find the fixture's entity and nothing else. One test replaces this
            // function and puts it back when it is done.
            m_app.m_findEntity = [this](const VQ::EntityId& id) { return id == m_entity.GetId() ? &m_entity : nullptr; };
            m_world.m_componentIcons = { { TransformComponent::RTTI_Type(), "Transform.svg" }, { Light::RTTI_Type(), "Light.svg" },
                { Mesh::RTTI_Type(), "Mesh.svg" } };
        }
        ~EntityIconTest() override
        {
            if (m_entity.GetState() == VQ::Entity::State::Active)
            {
                m_entity.Deactivate();
            }
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
            m_app.Serialize().DestroyEditContext();
        }

        template<class T>
        T* Add()
        {
            auto* component = new T();
            // The entity owns the component from here on. The returned pointer is for the test's
            // use while the component stays attached.
            m_entity.AddComponent(component);
            return component;
        }
        void Start()
        {
            m_entity.Init();
            m_entity.Activate();
        }
        // Asks over the bus as other code would. With no icon component connected for the id, the
        // string stays empty.
        std::string Path()
        {
            VQStd::string path;
            EditorEntityIconComponentRequestBus::EventResult(path, m_entity.GetId(), &EditorEntityIconComponentRequests::GetEntityIconPath);
            return path.c_str();
        }
        // Gives false when nobody answers as well, so a false result shows a cleared flag only
        // while the icon component is active.
        bool Hidden()
        {
            bool hidden = false;
            EditorEntityIconComponentRequestBus::EventResult(hidden, m_entity.GetId(), &EditorEntityIconComponentRequests::IsEntityIconHiddenInViewport);
            return hidden;
        }

        VqTest::ReflectionApplicationStub m_app;
        VqTest::RecordingTrace m_trace;
        VqTest::RecordingToolsApplication m_tools;
        std::vector<VQ::ComponentDescriptor*> m_descriptors{ TransformComponent::CreateDescriptor(), EditorEntityIconComponent::CreateDescriptor(),
            Light::CreateDescriptor(), Mesh::CreateDescriptor(), Marker::CreateDescriptor(), MemberMarker::CreateDescriptor() };
        VQ::Entity m_entity{ VQ::EntityId(3), "Robot" };
        // Uses the id of m_entity above. It is destroyed before the entity, which the destructor
        // has already deactivated by then.
        World m_world{ VQ::EntityId(3) };
    };

    // The order array stays empty in this test, so the sequence follows from the components on the
    // entity. The transform is fixed in first place and gives the icon only when nothing draggable
    // follows it.
    TEST_F(EntityIconTest, TheDefaultIconIsTheFirstDraggableComponentsAfterTheFixedFirstOne)
    {
        struct Case
        {
            const char* name;
            bool withLight;
            bool withMesh;
            const char* expected;
        };
        // With the transform alone its own icon is used. With Light and Mesh added, Light comes
        // first among the draggable ones and wins over both Transform.svg and Mesh.svg.
        const Case kCases[] = {
            { "transform only", false, false, "Transform.svg" },
            { "transform and two draggable ones", true, true, "Light.svg" },
        };
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.name);
            // All cases share the fixture's entity, so each one first stops it and then strips it
            // of the previous case's components.
            if (m_entity.GetState() == VQ::Entity::State::Active)
            {
                m_entity.Deactivate();
            }
            while (!m_entity.GetComponents().empty())
            {
                // The list is read again on every pass because removal changes it. Removal also
                // hands the component back, so it is deleted here.
                VQ::Component* component = m_entity.GetComponents().back();
                m_entity.RemoveComponent(component);
                delete component;
            }
            Add<TransformComponent>();
            Add<EditorEntityIconComponent>();
            if (c.withLight)
            {
                Add<Light>();
            }
            if (c.withMesh)
            {
                Add<Mesh>();
            }
            // Init belongs to a newly constructed entity. In the second case the entity has been
            // initialized already and needs activating only.
            if (m_entity.GetState() == VQ::Entity::State::Constructed)
            {
                m_entity.Init();
            }
            m_entity.Activate();
            EXPECT_EQ(Path(), c.expected);
        }
    }

    // Three different values are set in turn: a known asset, an unknown one and none. Each is
    // announced once, and setting the same asset again is silent.
    TEST_F(EntityIconTest, AChosenIconIsAnnouncedOnceUsedAndClearingItBringsTheDefaultBack)
    {
        Add<TransformComponent>();
        auto* icon = Add<EditorEntityIconComponent>();
        Start();
        EXPECT_EQ(Path(), "Transform.svg");

        icon->SetEntityIconAsset(m_world.m_knownIcon);
        // Repeats the value just set, so it must add neither an announcement nor a second "dirty
        // 3" entry.
        icon->SetEntityIconAsset(m_world.m_knownIcon);
        EXPECT_EQ(m_world.m_changes, std::vector<VQ::Data::AssetId>{ m_world.m_knownIcon });
        EXPECT_EQ(std::count(m_tools.m_log.begin(), m_tools.m_log.end(), "dirty 3"), 1);
        EXPECT_EQ(Path(), "/project/icons/chosen.svg");
        EXPECT_EQ(icon->GetEntityIconAssetId(), m_world.m_knownIcon);

        // An asset the catalog does not know gives the default, not an empty icon.
        icon->SetEntityIconAsset(VQ::Data::AssetId(VQ::Uuid::CreateString("{00000000-1111-2222-3333-444444444444}"), 0));
        EXPECT_EQ(Path(), "Transform.svg");

        // The table is changed before the icon is cleared. A default remembered from activation
        // would still read Transform.svg, so Moved.svg shows that it was derived again.
        m_world.m_componentIcons[TransformComponent::RTTI_Type()] = "Moved.svg";
        icon->SetEntityIconAsset(VQ::Data::AssetId());
        EXPECT_EQ(Path(), "Moved.svg");
        // One each for the known asset, the unknown asset and the cleared icon.
        EXPECT_EQ(m_world.m_changes.size(), 3u);
    }

    TEST_F(EntityIconTest, TheViewportIdIsAskedForOncePerPath)
    {
        Add<TransformComponent>();
        auto* icon = Add<EditorEntityIconComponent>();
        Start();
        // The first call asks the viewport for an id and the second must reuse it, which the
        // single recorded request confirms.
        const VQ::s32 first = icon->GetEntityIconTextureId();
        EXPECT_EQ(icon->GetEntityIconTextureId(), first);
        EXPECT_EQ(m_world.m_iconRequests, std::vector<std::string>{ "Transform.svg" });
        icon->SetEntityIconAsset(m_world.m_knownIcon);
        // The path is now a different one, so the kept id no longer applies and a second request
        // is made, answered with a new id.
        EXPECT_NE(icon->GetEntityIconTextureId(), first);
        EXPECT_EQ(m_world.m_iconRequests, (std::vector<std::string>{ "Transform.svg", "/project/icons/chosen.svg" }));
    }

    // The preference may be a member of the component: it is read from the component in the order, as it stands.
    TEST_F(EntityIconTest, APreferenceGivenAsAMemberIsReadFromTheComponent)
    {
        auto* transform = Add<TransformComponent>();
        auto* icon = Add<EditorEntityIconComponent>();
        auto* marker = Add<MemberMarker>();
        // The preference is looked for among the components listed in the order, so the marker has
        // to be in it.
        m_world.m_order = { transform->GetId(), marker->GetId() };
        Start();
        EXPECT_TRUE(Hidden());
        marker->m_preferNoIcon = false;
        // The order itself is the same as before. Reporting a change is what makes the icon
        // component read the member again.
        icon->OnComponentOrderChanged();
        EXPECT_FALSE(Hidden());
    }

    // The hidden flag follows the components in the inspector order, and a chosen icon overrides
    // it whatever the order contains.
    TEST_F(EntityIconTest, AComponentThatPrefersNoViewportIconHidesItUnlessAnIconIsChosen)
    {
        auto* transform = Add<TransformComponent>();
        auto* icon = Add<EditorEntityIconComponent>();
        auto* marker = Add<Marker>();
        m_world.m_order = { transform->GetId(), marker->GetId() };
        Start();
        EXPECT_TRUE(Hidden());

        // The order changes and the component asking for it is gone from it: the flag clears and is announced.
        m_world.m_order = { transform->GetId() };
        icon->OnComponentOrderChanged();
        EXPECT_FALSE(Hidden());
        // The single entry is the change just made, so activating with the flag set did not
        // announce anything.
        EXPECT_EQ(m_world.m_changes.size(), 1u);

        m_world.m_order = { transform->GetId(), marker->GetId() };
        icon->OnComponentOrderChanged();
        EXPECT_TRUE(Hidden());
        icon->SetEntityIconAsset(m_world.m_knownIcon);
        // The marker is still in the order and still asks for no icon. Only the chosen asset turns
        // the flag off.
        EXPECT_FALSE(Hidden());

        // With a chosen icon, reordering changes nothing and sends nothing.
        m_world.m_changes.clear();
        m_world.m_order = { marker->GetId(), transform->GetId() };
        icon->OnComponentOrderChanged();
        EXPECT_TRUE(m_world.m_changes.empty());
        EXPECT_EQ(Path(), "/project/icons/chosen.svg");
    }
    //! Deletes the entity when it hears of a new icon, as a listener that closes what the user was editing.
    class DestroyingIconListener : public EditorEntityIconComponentNotificationBus::Handler
    {
    public:
        // Keeps a reference to the test's own unique_ptr, so resetting it also empties the pointer
        // that the test checks. The entity must exist when the listener is made, since its id is
        // read here.
        explicit DestroyingIconListener(std::unique_ptr<VQ::Entity>& entity)
            : m_entity(entity)
        {
            BusConnect(entity->GetId());
        }
        ~DestroyingIconListener() override { BusDisconnect(); }
        void OnEntityIconChanged(const VQ::Data::AssetId&) override
        {
            ++m_heard;
            // Destroys the icon component whose announcement is still running. The code that sent
            // it must not touch the component's members once this returns.
            m_entity.reset();
        }
        std::unique_ptr<VQ::Entity>& m_entity;
        int m_heard = 0;
    };

    //! Hears the icon change after the destroying listener, with what it was given.
    class LaterIconListener : public EditorEntityIconComponentNotificationBus::Handler
    {
    public:
        explicit LaterIconListener(VQ::EntityId id) { BusConnect(id); }
        ~LaterIconListener() override { BusDisconnect(); }
        void OnEntityIconChanged(const VQ::Data::AssetId& id) override { m_heard.push_back(id); }
        // Holds copies of the ids, which can be compared after the component that sent them has
        // gone.
        std::vector<VQ::Data::AssetId> m_heard;
    };

    TEST_F(EntityIconTest, AListenerMayDestroyTheEntityWhileItsIconChangeIsAnnounced)
    {
        struct Case
        {
            const char* name;
            // Plain function pointers suffice because the lambdas in the cases capture nothing and
            // get all they need as arguments.
            void (*change)(EditorEntityIconComponent& icon, World& world, VQ::ComponentId transform);
            VQ::Data::AssetId (*announced)(const World& world);
        };
        // The first case announces the asset just chosen. In the second, the marker drops out of
        // the order, so the hidden flag clears, and as no icon is chosen the announced id is
        // invalid.
        const Case kCases[] = {
            { "an icon chosen", [](EditorEntityIconComponent& icon, World& world, VQ::ComponentId) { icon.SetEntityIconAsset(world.m_knownIcon); },
                [](const World& world) { return world.m_knownIcon; } },
            { "the order changed",
                [](EditorEntityIconComponent& icon, World& world, VQ::ComponentId transform)
                {
                    world.m_order = { transform };
                    icon.OnComponentOrderChanged();
                },
                [](const World&) { return VQ::Data::AssetId(); } },
        };
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.name);
            auto entity = std::make_unique<VQ::Entity>(VQ::EntityId(3), "Doomed");
            // Finds nothing once the listener has reset the pointer, so a lookup by id after the
            // announcement sees that the entity is gone.
            m_app.m_findEntity = [&entity](const VQ::EntityId& id) { return entity && id == entity->GetId() ? entity.get() : nullptr; };
            auto* transform = new TransformComponent();
            auto* icon = new EditorEntityIconComponent();
            auto* marker = new Marker();
            entity->AddComponent(transform);
            entity->AddComponent(icon);
            entity->AddComponent(marker);
            m_world.m_order = { transform->GetId(), marker->GetId() };
            entity->Init();
            entity->Activate();
            // Both changes start from a hidden icon, so the second case has a flag to clear and
            // thus something to announce.
            ASSERT_TRUE(Hidden());
            // Empties the log of what setting up the entity may have added, so an entry found at
            // the end comes from the change itself.
            m_tools.m_log.clear();
            DestroyingIconListener listener(entity);
            LaterIconListener later(VQ::EntityId(3));
            c.change(*icon, m_world, transform->GetId());
            // The null pointer and the count of one show that the destruction really took place
            // inside the announcement, and that this listener was told just once.
            EXPECT_EQ(entity, nullptr);
            EXPECT_EQ(listener.m_heard, 1);
            EXPECT_EQ(later.m_heard, std::vector<VQ::Data::AssetId>{ c.announced(m_world) }) << "every listener hears the change whole";
            // The message calls front() on the log, which is evaluated only when the check fails
            // and the log therefore has an entry.
            EXPECT_TRUE(m_tools.m_log.empty()) << "nothing is reported of the destroyed entity: " << m_tools.m_log.front();
        }
        // The replaced lookup refers to a local of the loop, so the fixture's own is put back
        // before the test ends.
        m_app.m_findEntity = [this](const VQ::EntityId& id) { return id == m_entity.GetId() ? &m_entity : nullptr; };
    }

    // A listener of an icon change may change the icon again from inside: every listener hears the newer icon last,
    // and the older one, still being told, reaches nobody after it.
    TEST_F(EntityIconTest, AnIconSetByAListenerOfItsChangeIsTheLastEveryoneHears)
    {
        // Runs a given callable whenever the icon changes, so the test body decides what happens
        // in the middle of an announcement.
        class Acting : public EditorEntityIconComponentNotificationBus::Handler
        {
        public:
            Acting(VQ::EntityId id, std::function<void()> act)
                : m_act(std::move(act))
            {
                BusConnect(id);
            }
            ~Acting() override { BusDisconnect(); }
            void OnEntityIconChanged(const VQ::Data::AssetId&) override { m_act(); }

        private:
            std::function<void()> m_act;
        };
        Add<TransformComponent>();
        auto* icon = Add<EditorEntityIconComponent>();
        Start();
        // Listeners on both sides of the one that changes it, whichever order the bus tells them in.
        LaterIconListener before(m_entity.GetId());
        bool acted = false;
        Acting acting(m_entity.GetId(),
            [&]
            {
                // The exchange sets the flag before the icon is changed again. The nested
                // announcement reaches this same listener, finds the flag set and does nothing
                // more.
                if (!std::exchange(acted, true))
                {
                    icon->SetEntityIconAsset(VQ::Data::AssetId());
                }
            });
        LaterIconListener after(m_entity.GetId());

        // Choosing the asset starts one announcement. Within it the acting listener clears the
        // icon, which starts a second one, and the first must not go on to reach anyone after
        // that.
        icon->SetEntityIconAsset(m_world.m_knownIcon);
        ASSERT_TRUE(acted);
        EXPECT_FALSE(icon->GetEntityIconAssetId().IsValid());
        EXPECT_EQ(Path(), "Transform.svg");
        for (const LaterIconListener* listener : { &before, &after })
        {
            ASSERT_FALSE(listener->m_heard.empty());
            // The last id heard has to be the invalid one of the cleared icon. Whether a listener
            // heard the older asset before it depends on the bus order and is left open.
            EXPECT_FALSE(listener->m_heard.back().IsValid());
            // Counting the invalid id rules out that the interrupted announcement picks up the new
            // value and tells it a second time.
            EXPECT_EQ(std::count(listener->m_heard.begin(), listener->m_heard.end(), VQ::Data::AssetId()), 1);
        }
    }

    // A listener of an order change may restart the entity with other components: the default is then derived from
    // the components present after it, not from the ones the outer change had seen.
    TEST_F(EntityIconTest, AListenerOfAnOrderChangeThatRestartsTheEntityLeavesTheIconToBeDerivedAfresh)
    {
        class Acting : public EditorEntityIconComponentNotificationBus::Handler
        {
        public:
            Acting(VQ::EntityId id, std::function<void()> act)
                : m_act(std::move(act))
            {
                BusConnect(id);
            }
            ~Acting() override { BusDisconnect(); }
            void OnEntityIconChanged(const VQ::Data::AssetId&) override { m_act(); }

        private:
            std::function<void()> m_act;
        };
        auto* transform = Add<TransformComponent>();
        auto* icon = Add<EditorEntityIconComponent>();
        auto* light = Add<Light>();
        auto* mesh = Add<Mesh>();
        // Light precedes Mesh, so the starting icon is Light.svg. The change below swaps them,
        // which moves the default to Mesh.svg and causes an announcement.
        m_world.m_order = { transform->GetId(), light->GetId(), mesh->GetId() };
        Start();
        ASSERT_EQ(Path(), "Light.svg");
        bool acted = false;
        Acting acting(m_entity.GetId(),
            [&]
            {
                if (!std::exchange(acted, true))
                {
                    // Stops the entity while its icon component is still announcing, then starts
                    // it again without Mesh. The new order is set before Activate, because
                    // activation derives the icon from it.
                    m_entity.Deactivate();
                    m_entity.RemoveComponent(mesh);
                    delete mesh;
                    m_world.m_order = { transform->GetId(), light->GetId() };
                    m_entity.Activate();
                }
            });

        // Reads the id of mesh before the listener deletes that component. The pointer is not used
        // after the next call.
        m_world.m_order = { transform->GetId(), mesh->GetId(), light->GetId() };
        icon->OnComponentOrderChanged();
        ASSERT_TRUE(acted);
        // The restart derived Light.svg from the remaining components. Had the outer change stored
        // its own result after the announcement, the path would be Mesh.svg, the icon of a deleted
        // component.
        EXPECT_EQ(Path(), "Light.svg");
    }

    // Components may be added and removed while the entity is inactive: the next activation derives the default
    // icon and the viewport flag from the components present then, not from the ones seen before.
    TEST_F(EntityIconTest, ReactivationDerivesTheDefaultFromTheComponentsPresentThen)
    {
        auto* transform = Add<TransformComponent>();
        Add<EditorEntityIconComponent>();
        auto* light = Add<Light>();
        auto* marker = Add<Marker>();
        m_world.m_order = { transform->GetId(), light->GetId(), marker->GetId() };
        Start();
        // Fixes the starting state, an icon from Light and a flag from Marker, so that both values
        // checked at the end must have changed.
        ASSERT_EQ(Path(), "Light.svg");
        ASSERT_TRUE(Hidden());

        m_entity.Deactivate();
        // Both sources of the old state are removed while the entity is inactive. Each comes back
        // to the test on removal and is deleted here.
        for (VQ::Component* gone : std::vector<VQ::Component*>{ light, marker })
        {
            m_entity.RemoveComponent(gone);
            delete gone;
        }
        auto* mesh = Add<Mesh>();
        // The order has to name the new component before activation, since no order change is
        // reported afterwards.
        m_world.m_order = { transform->GetId(), mesh->GetId() };
        m_entity.Activate();
        // Light.svg or a flag still set would mean that values from the first activation had been
        // carried over.
        EXPECT_EQ(Path(), "Mesh.svg");
        EXPECT_FALSE(Hidden());
    }
} // namespace
