#pragma once
// An editor world for the transform-component selection: a tools application
// with a real undo stack that announces every selection change as the editor
// does, entities with a parent hierarchy, an editor transform component and a
// unit box that takes the mouse ray, a viewport (id 0) whose camera stands 10
// units in front of the origin along -y looking along +y, an input clock, and
// the main manipulator manager. Mouse events are built from world points: the
// ray runs along +y through (x, -10, z), the screen point is the camera's
// projection of (x, 0, z).

#include "ViewportSelectionTestWorld.h"

#include <Editor/UndoTestHost.h>

#include <VqToolsFramework/Commands/EntityManipulatorCommand.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/Manipulators/ManipulatorBus.h>
#include <VqToolsFramework/Manipulators/ManipulatorManager.h>
#include <VqToolsFramework/ViewportSelection/EditorSelectionUtil.h>
#include <VqToolsFramework/ViewportSelection/EditorTransformComponentSelection.h>
#include <VqToolsFramework/ViewportSelection/EditorVisibleEntityDataCache.h>

#include <Common/ReflectionApplicationStub.h>

#include <VqFramework/Viewport/ViewportScreen.h>
#include <VqFramework/Visibility/BoundsBus.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/Entity.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace TransformSelectionWorld
{
    using namespace VqToolsFramework;
    using ViewportInteraction::MouseEvent;
    using ViewportInteraction::MouseInteractionEvent;
    using ViewportSelectionTest::Ids;

    inline constexpr int TestViewportId = 0;
    inline constexpr VQ::u32 Left = 1;
    inline constexpr VQ::u32 Middle = 2;
    inline constexpr VQ::u32 Alt = 1;
    inline constexpr VQ::u32 Shift = 2;
    inline constexpr VQ::u32 Ctrl = 4;

    class World;
    class EntityStatePoint;

    //! The tools application: undo batches on a real stack, and the selection announced around every change.
    class SelectionHost : public VqTest::UndoTestHost
    {
    public:
        void SetSelectedEntities(const EntityIdList& selection) override
        {
            if (m_quietWhenUnchanged && selection == m_selection)
            {
                return;
            }
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::BeforeEntitySelectionChanged);
            UndoTestHost::SetSelectedEntities(selection);
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::AfterEntitySelectionChanged, EntityIdList(), EntityIdList());
        }
        bool IsSelected(VQ::EntityId entityId) override { return std::find(m_selection.begin(), m_selection.end(), entityId) != m_selection.end(); }
        void SetEntityHighlightState(VQ::EntityId entityId, bool highlighted) override
        {
            m_highlights.push_back((highlighted ? "on " : "off ") + std::to_string(VQ::u64(entityId)));
        }
        VqToolsFramework::UndoSystem::URSequencePoint* BeginUndoBatch(const char* label) override
        {
            if (GetCurrentUndoBatch() == nullptr)
            {
                m_undoSteps.push_back(label);
            }
            return UndoTestHost::BeginUndoBatch(label);
        }
        std::vector<std::string> m_highlights;
        //! Like hosts that announce only real changes.
        bool m_quietWhenUnchanged = false;
        //! The name of every outermost batch, in order: one per undo step.
        std::vector<std::string> m_undoSteps;

        //! Off by default. When on, undo and redo also put the world's entities back, as the editor's entity undo
        //! does: the first time an entity is marked dirty or written in a batch (a transform component marks its
        //! own entity, so unmarked writes count too), a step holding its local transform joins the batch open
        //! then; the outermost batch's end gives each such step the transform to redo to.
        bool m_restoresEntities = false;
        void AddDirtyEntity(VQ::EntityId entityId) override;
        bool EndUndoBatch() override;
        //! The entity's local transform before its first change in the open batch; nothing outside a batch.
        void TakeStateBefore(VQ::EntityId entityId);
        World* m_world = nullptr;

    private:
        std::vector<EntityStatePoint*> m_statesTaken;
    };

    //! Marks an entity as having an editor transform, by the component type id the selection looks for.
    class EditorTransformMarker : public VQ::Component
    {
    public:
        VQ_COMPONENT(EditorTransformMarker, "{27F1E1A1-8D9D-4C3B-BD3A-AFB9762449C0}", VQ::Component)
        void Activate() override {}
        void Deactivate() override {}
        static void Reflect(VQ::ReflectContext*) {}
    };

    class World;

    //! A transform in a hierarchy: the local transform is kept, the world one follows the parent.
    class HierarchyTransform : public VqTest::TransformStandIn
    {
    public:
        HierarchyTransform(World& world, VQ::EntityId entityId)
            : TransformStandIn(entityId)
            , m_world(world)
            , m_id(entityId)
        {
        }

        VQ::Transform WorldTM() const;
        void SetLocal(const VQ::Transform& local);

        const VQ::Transform& GetWorldTM() override
        {
            m_worldCache = WorldTM();
            return m_worldCache;
        }
        const VQ::Transform& GetLocalTM() override { return m_local; }
        VQ::Vector3 GetWorldTranslation() override { return WorldTM().GetTranslation(); }
        VQ::Quaternion GetWorldRotationQuaternion() override { return WorldTM().GetRotation(); }
        float GetWorldUniformScale() override { return WorldTM().GetUniformScale(); }
        float GetLocalUniformScale() override { return m_local.GetUniformScale(); }
        VQ::Vector3 GetLocalTranslation() override { return m_local.GetTranslation(); }
        VQ::Quaternion GetLocalRotationQuaternion() override { return m_local.GetRotation(); }
        void SetWorldTM(const VQ::Transform& world) override;
        void SetWorldTranslation(const VQ::Vector3& translation) override
        {
            VQ::Transform world = WorldTM();
            world.SetTranslation(translation);
            SetWorldTM(world);
        }
        void SetLocalTranslation(const VQ::Vector3& translation) override
        {
            VQ::Transform local = m_local;
            local.SetTranslation(translation);
            SetLocal(local);
        }
        void SetLocalRotation(const VQ::Vector3& eulerRadians) override
        {
            VQ::Transform local = m_local;
            local.SetRotation(VQ::Quaternion::CreateFromEulerRadiansXYZ(eulerRadians));
            SetLocal(local);
        }
        void SetLocalRotationQuaternion(const VQ::Quaternion& rotation) override
        {
            VQ::Transform local = m_local;
            local.SetRotation(rotation);
            SetLocal(local);
        }
        void SetLocalUniformScale(float scale) override
        {
            VQ::Transform local = m_local;
            local.SetUniformScale(scale);
            SetLocal(local);
        }

        VQ::Transform m_local = VQ::Transform::CreateIdentity();

    private:
        World& m_world;
        VQ::EntityId m_id;
        VQ::Transform m_worldCache = VQ::Transform::CreateIdentity();
    };

    //! One editor entity: the component application's entity, its editor information, its transform and its box.
    class TestEntity
        : public EditorEntityInfoRequestBus::Handler
        , public VqFramework::BoundsRequestBus::Handler
    {
    public:
        TestEntity(World& world, VQ::u64 id, bool editorTransform)
            : m_id(id)
            , m_entity(VQ::EntityId(id), "entity")
            , m_transform(world, VQ::EntityId(id))
        {
            if (editorTransform)
            {
                m_entity.AddComponent(new EditorTransformMarker());
            }
            EditorEntityInfoRequestBus::Handler::BusConnect(m_id);
            VqFramework::BoundsRequestBus::Handler::BusConnect(m_id);
        }
        ~TestEntity() override
        {
            VqFramework::BoundsRequestBus::Handler::BusDisconnect();
            EditorEntityInfoRequestBus::Handler::BusDisconnect();
        }

        //! The local bounds its components report; none by default.
        VQ::Aabb GetLocalBounds() const override { return m_localBounds; }
        VQ::Aabb GetWorldBounds() const override { return VQ::Aabb::CreateNull(); }
        VQ::Aabb m_localBounds = VQ::Aabb::CreateNull();

        EntityIdList GetChildren() override { return {}; }
        VQ::EntityId GetParent() override { return m_transform.m_parentId; }
        bool IsVisible() override { return m_visible; }
        bool IsLocked() override { return m_locked; }

        VQ::EntityId m_id;
        VQ::Entity m_entity;
        HierarchyTransform m_transform;
        std::unique_ptr<ViewportSelectionTest::SelectableComponent> m_selectable;
        bool m_visible = true;
        bool m_locked = false;
    };

    //! The viewport host of viewport 0: camera, pick rays, settings and the entities it shows.
    class TestViewport
        : public ViewportInteraction::ViewportInteractionRequestBus::Handler
        , public ViewportInteraction::ViewportSettingsRequestBus::Handler
        , public ViewportInteraction::EditorEntityViewportInteractionRequestBus::Handler
        , public ViewportInteraction::EditorViewportInputTimeNowRequestBus::Handler
    {
    public:
        TestViewport()
        {
            m_camera.m_position = VQ::Vector3(0.0f, -10.0f, 0.0f);
            m_camera.m_nearClip = 0.1f;
            m_camera.m_farClip = 1000.0f;
            m_camera.m_fovOrZoom = 1.0f;
            m_camera.m_viewportSize = { 200, 100 };
            ViewportInteraction::ViewportInteractionRequestBus::Handler::BusConnect(TestViewportId);
            ViewportInteraction::ViewportSettingsRequestBus::Handler::BusConnect(TestViewportId);
            ViewportInteraction::EditorEntityViewportInteractionRequestBus::Handler::BusConnect(TestViewportId);
            ViewportInteraction::EditorViewportInputTimeNowRequestBus::Handler::BusConnect();
        }
        ~TestViewport() override
        {
            ViewportInteraction::EditorViewportInputTimeNowRequestBus::Handler::BusDisconnect();
            ViewportInteraction::EditorEntityViewportInteractionRequestBus::Handler::BusDisconnect();
            ViewportInteraction::ViewportSettingsRequestBus::Handler::BusDisconnect();
            ViewportInteraction::ViewportInteractionRequestBus::Handler::BusDisconnect();
        }

        //! From the camera through the screen point.
        ViewportInteraction::ProjectedViewportRay ViewportScreenToWorldRay(const VqFramework::ScreenPoint& screenPoint) override
        {
            const VQ::Vector3 onNearPlane = VqFramework::ScreenToWorld(screenPoint, m_camera);
            return { m_camera.m_position, (onNearPlane - m_camera.m_position).GetNormalized() };
        }
        VqFramework::CameraState GetCameraState() override { return m_camera; }
        bool GridSnappingEnabled() const override { return m_gridSnapping; }
        float GridSize() const override { return m_gridSize; }
        bool ShowGrid() const override { return m_showGrid; }
        bool AngleSnappingEnabled() const override { return false; }
        float AngleStep() const override { return 15.0f; }
        float ManipulatorLineBoundWidth() const override { return 0.1f; }
        float ManipulatorCircleBoundWidth() const override { return 0.1f; }
        bool StickySelectEnabled() const override { return m_stickySelect; }
        void FindVisibleEntities(VQStd::vector<VQ::EntityId>& visibleEntities) override
        {
            visibleEntities.insert(visibleEntities.end(), m_shown.begin(), m_shown.end());
        }
        //! Every question moves the clock on by a second, so no two presses make a double click.
        std::chrono::milliseconds EditorViewportInputTimeNow() override
        {
            m_now += std::chrono::milliseconds(1000);
            return m_now;
        }

        VqFramework::CameraState m_camera;
        VQStd::vector<VQ::EntityId> m_shown;
        bool m_gridSnapping = false;
        float m_gridSize = 1.0f;
        bool m_showGrid = false;
        bool m_stickySelect = false;
        std::chrono::milliseconds m_now{ 0 };
    };

    //! The modifier keys the editor reports as held now.
    class HeldKeys : public ViewportInteraction::EditorModifierKeyRequestBus::Handler
    {
    public:
        HeldKeys() { BusConnect(); }
        ~HeldKeys() override { BusDisconnect(); }
        ViewportInteraction::KeyboardModifiers QueryKeyboardModifiers() override { return m_modifiers; }
        ViewportInteraction::KeyboardModifiers m_modifiers;
    };

    class World
    {
    public:
        //! Without its own manipulator manager when the default selection brings one.
        explicit World(bool ownManipulatorManager = true)
        {
            if (ownManipulatorManager)
            {
                m_manager = std::make_unique<ManipulatorManager>(GetMainManipulatorManagerId());
            }
            m_host.m_world = this;
            m_application.m_findEntity = [this](const VQ::EntityId& id) -> VQ::Entity*
            {
                const auto found = m_entities.find(VQ::u64(id));
                return found == m_entities.end() ? nullptr : &found->second->m_entity;
            };
            m_application.m_enumerateEntities = [this](const VQ::ComponentApplicationRequests::EntityCallback& callback)
            {
                for (auto& entry : m_entities)
                {
                    callback(&entry.second->m_entity);
                }
            };
        }

        //! An entity at the world position, with a unit box around it; shown in the viewport.
        TestEntity& Add(VQ::u64 id, const VQ::Vector3& position, VQ::u64 parent = 0, bool editorTransform = true)
        {
            auto entity = std::make_unique<TestEntity>(*this, id, editorTransform);
            TestEntity& added = *entity;
            m_entities[id] = std::move(entity);
            if (parent != 0)
            {
                added.m_transform.m_parentId = VQ::EntityId(parent);
            }
            added.m_transform.SetWorldTM(VQ::Transform::CreateTranslation(position));
            added.m_selectable = std::make_unique<BoxComponent>(added.m_transform, VQ::EntityId(id));
            m_viewport.m_shown.push_back(VQ::EntityId(id));
            return added;
        }

        //! Entities 1 at (-2, 0, 0) and 2 at (2, 0, 0) at the top, and 3 at (-2, 0, 3) below 1.
        void AddTwoRootsAndAChild()
        {
            Add(1, VQ::Vector3(-2.0f, 0.0f, 0.0f));
            Add(2, VQ::Vector3(2.0f, 0.0f, 0.0f));
            Add(3, VQ::Vector3(-2.0f, 0.0f, 3.0f), 1);
        }

        TestEntity& operator[](VQ::u64 id) { return *m_entities.at(id); }
        HierarchyTransform* TransformOf(VQ::EntityId id)
        {
            const auto found = m_entities.find(VQ::u64(id));
            return found == m_entities.end() ? nullptr : &found->second->m_transform;
        }
        std::vector<HierarchyTransform*> ChildrenOf(VQ::EntityId id)
        {
            std::vector<HierarchyTransform*> children;
            for (auto& entry : m_entities)
            {
                if (entry.second->m_transform.m_parentId == id)
                {
                    children.push_back(&entry.second->m_transform);
                }
            }
            return children;
        }

        //! Lets the cache follow the viewport, as the interaction system does every frame.
        void Frame()
        {
            VqFramework::ViewportInfo info;
            info.m_viewportId = TestViewportId;
            m_cache.CalculateVisibleEntityDatas(info);
        }

        //! A whole viewport frame: the cache follows the viewport, then the selection draws in 3D and 2D.
        void Frame(EditorTransformComponentSelection& selection)
        {
            Frame();
            RecordingDisplay display;
            VqFramework::ViewportInfo info;
            info.m_viewportId = TestViewportId;
            selection.DisplayViewportSelection(info, display);
            selection.DisplayViewportSelection2d(info, display);
        }

        //! An event at the world point (x, 0, z) with the buttons and modifiers given.
        MouseInteractionEvent At(MouseEvent kind, float x, float z, VQ::u32 buttons = Left, VQ::u32 modifiers = 0) const
        {
            MouseInteractionEvent event;
            event.m_mouseEvent = kind;
            event.m_mouseInteraction.m_mouseButtons.m_mouseButtons = buttons;
            event.m_mouseInteraction.m_keyboardModifiers.m_keyModifiers = modifiers;
            event.m_mouseInteraction.m_interactionId.m_viewportId = TestViewportId;
            event.m_mouseInteraction.m_mousePick.m_rayOrigin = VQ::Vector3(x, -10.0f, z);
            event.m_mouseInteraction.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
            event.m_mouseInteraction.m_mousePick.m_screenCoordinates = VqFramework::WorldToScreen(VQ::Vector3(x, 0.0f, z), m_viewport.m_camera);
            return event;
        }

        //! A drag of the left button between two world points, as the selection sees it; the release is optional.
        void BoxDrag(EditorTransformComponentSelection& selection, std::pair<float, float> from, std::pair<float, float> to,
            VQ::u32 modifiers = 0, bool release = true)
        {
            Frame(selection);
            selection.HandleMouseInteraction(At(MouseEvent::Down, from.first, from.second, Left, modifiers));
            // Cursor travel is measured from frame to frame.
            Frame(selection);
            selection.HandleMouseInteraction(At(MouseEvent::Move, to.first, to.second, Left, modifiers));
            if (release)
            {
                selection.HandleMouseInteraction(At(MouseEvent::Up, to.first, to.second, Left, modifiers));
            }
        }

        //! A left click (press and release) at the world point, as the selection sees it.
        void Click(EditorTransformComponentSelection& selection, float x, float z, VQ::u32 modifiers = 0)
        {
            Frame();
            selection.HandleMouseInteraction(At(MouseEvent::Down, x, z, Left, modifiers));
            selection.HandleMouseInteraction(At(MouseEvent::Up, x, z, Left, modifiers));
        }

        //! The manipulator manager sees the gizmo only after drawing it once.
        void DrawManipulators()
        {
            RecordingDisplay display;
            m_manager->DrawManipulators(display, m_viewport.m_camera, At(MouseEvent::Move, 0.0f, 0.0f).m_mouseInteraction);
        }

        //! Presses at one world point, moves to the next ones and releases at the last, through the manipulator manager.
        bool Drag(const std::vector<std::pair<float, float>>& points, VQ::u32 modifiers = 0)
        {
            DrawManipulators();
            if (!m_manager->ConsumeViewportMousePress(At(MouseEvent::Down, points.front().first, points.front().second, Left, modifiers).m_mouseInteraction))
            {
                return false;
            }
            for (std::size_t index = 1; index < points.size(); ++index)
            {
                m_manager->ConsumeViewportMouseMove(At(MouseEvent::Move, points[index].first, points[index].second, 0, modifiers).m_mouseInteraction);
            }
            return m_manager->ConsumeViewportMouseRelease(At(MouseEvent::Up, points.back().first, points.back().second, Left, modifiers).m_mouseInteraction);
        }

        using RecordingDisplay = ViewportSelectionTest::RecordingDisplay;

        //! The entity's box follows its transform.
        class BoxComponent : public ViewportSelectionTest::SelectableComponent
        {
        public:
            BoxComponent(HierarchyTransform& transform, VQ::EntityId id)
                : SelectableComponent(id, VQ::Aabb::CreateNull(), true, true, 0.0f)
                , m_transform(transform)
            {
            }
            VQ::Aabb GetEditorSelectionBoundsViewport(const VqFramework::ViewportInfo&) override { return Box(); }
            bool EditorSelectionIntersectRayViewport(
                const VqFramework::ViewportInfo&, const VQ::Vector3& origin, const VQ::Vector3& direction, float& distance) override
            {
                return AabbIntersectRay(origin, direction, Box(), distance);
            }

        private:
            VQ::Aabb Box() const
            {
                return VQ::Aabb::CreateCenterHalfExtents(m_transform.WorldTM().GetTranslation(), VQ::Vector3(0.5f));
            }
            HierarchyTransform& m_transform;
        };

        VqTest::ReflectionApplicationStub m_application;
        ViewportSelectionTest::WorldServices m_services;
        SelectionHost m_host;
        TestViewport m_viewport;
        HeldKeys m_keys;
        std::map<VQ::u64, std::unique_ptr<TestEntity>> m_entities;
        EditorVisibleEntityDataCache m_cache;
        std::unique_ptr<ManipulatorManager> m_manager;
    };

    inline VQ::Transform HierarchyTransform::WorldTM() const
    {
        VQ::Transform parentWorld = VQ::Transform::CreateIdentity();
        if (HierarchyTransform* parent = m_world.TransformOf(m_parentId))
        {
            parentWorld = parent->WorldTM();
        }
        return parentWorld * m_local;
    }

    inline void HierarchyTransform::SetWorldTM(const VQ::Transform& world)
    {
        VQ::Transform parentWorld = VQ::Transform::CreateIdentity();
        if (HierarchyTransform* parent = m_world.TransformOf(m_parentId))
        {
            parentWorld = parent->WorldTM();
        }
        SetLocal(parentWorld.GetInverse() * world);
    }

    inline void HierarchyTransform::SetLocal(const VQ::Transform& local)
    {
        m_world.m_host.TakeStateBefore(m_id);
        m_local = local;
        // The entity and everything below it moved: tell their listeners, as a transform component does.
        std::vector<HierarchyTransform*> changed = { this };
        for (std::size_t index = 0; index < changed.size(); ++index)
        {
            const std::vector<HierarchyTransform*> children = m_world.ChildrenOf(changed[index]->m_id);
            changed.insert(changed.end(), children.begin(), children.end());
        }
        for (HierarchyTransform* transform : changed)
        {
            VQ::TransformNotificationBus::Event(
                transform->m_id, &VQ::TransformNotification::OnTransformChanged, transform->m_local, transform->WorldTM());
        }
    }

    //! One entity's local transform before and after an undo step: undo puts back the first, redo the second.
    class EntityStatePoint : public UndoSystem::URSequencePoint
    {
    public:
        VQ_CLASS_ALLOCATOR(EntityStatePoint, VQ::SystemAllocator);

        EntityStatePoint(World& world, VQ::EntityId entityId, const VQ::Transform& before)
            : URSequencePoint("Entity State", 0)
            , m_entityId(entityId)
            , m_before(before)
            , m_after(before)
            , m_world(world)
        {
        }
        void Undo() override { Apply(m_before); }
        void Redo() override { Apply(m_after); }
        bool Changed() const override { return true; }

        VQ::EntityId m_entityId;
        VQ::Transform m_before;
        VQ::Transform m_after;

    private:
        void Apply(const VQ::Transform& local)
        {
            if (HierarchyTransform* transform = m_world.TransformOf(m_entityId))
            {
                transform->SetLocal(local);
            }
        }
        World& m_world;
    };

    inline void SelectionHost::AddDirtyEntity(VQ::EntityId entityId)
    {
        UndoTestHost::AddDirtyEntity(entityId);
        TakeStateBefore(entityId);
    }

    inline void SelectionHost::TakeStateBefore(VQ::EntityId entityId)
    {
        UndoSystem::URSequencePoint* batch = GetCurrentUndoBatch();
        if (!m_restoresEntities || !m_world || !batch)
        {
            return;
        }
        const bool taken = std::any_of(m_statesTaken.begin(), m_statesTaken.end(),
            [entityId](const EntityStatePoint* point) { return point->m_entityId == entityId; });
        if (HierarchyTransform* transform = m_world->TransformOf(entityId); transform && !taken)
        {
            // The state joins the batch open now, so it is replayed in its place among the batch's other steps.
            auto* point = new EntityStatePoint(*m_world, entityId, transform->m_local);
            point->SetParent(batch);
            m_statesTaken.push_back(point);
        }
    }

    inline bool SelectionHost::EndUndoBatch()
    {
        UndoSystem::URSequencePoint* batch = GetCurrentUndoBatch();
        if (batch && !batch->GetParent())
        {
            for (EntityStatePoint* point : m_statesTaken)
            {
                if (HierarchyTransform* transform = m_world->TransformOf(point->m_entityId))
                {
                    point->m_after = transform->m_local;
                }
            }
            m_statesTaken.clear();
        }
        return UndoTestHost::EndUndoBatch();
    }

    //! Near comparison that prints the vector on failure.
    inline ::testing::AssertionResult Near(const VQ::Vector3& actual, const VQ::Vector3& expected, float tolerance = 1e-3f)
    {
        if (actual.IsClose(expected, tolerance))
        {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "(" << actual.GetX() << ", " << actual.GetY() << ", " << actual.GetZ() << ")";
    }

    //! The manipulator records below an undo step, in order.
    inline std::vector<const EntityManipulatorCommand*> ManipulatorRecords(UndoSystem::URSequencePoint* root)
    {
        std::vector<const EntityManipulatorCommand*> records;
        if (root)
        {
            root->ApplyToTree(
                [&records](UndoSystem::URSequencePoint* point)
                {
                    if (point->RTTI_IsTypeOf(EntityManipulatorCommand::RTTI_Type()))
                    {
                        records.push_back(static_cast<const EntityManipulatorCommand*>(point));
                    }
                });
        }
        return records;
    }

    inline EntityIdList Sorted(EntityIdList ids)
    {
        std::sort(ids.begin(), ids.end(), [](VQ::EntityId a, VQ::EntityId b) { return VQ::u64(a) < VQ::u64(b); });
        return ids;
    }

    inline EntityIdList Sorted(const EntityIdContainer& ids)
    {
        return Sorted(EntityIdList(ids.begin(), ids.end()));
    }

    //! The editor's read-only answers for the listed entities, published for the object's lifetime.
    class ReadOnlyEntities : public ReadOnlyEntityPublicInterface
    {
    public:
        ReadOnlyEntities() { VQ::Interface<ReadOnlyEntityPublicInterface>::Register(this); }
        ~ReadOnlyEntities() override { VQ::Interface<ReadOnlyEntityPublicInterface>::Unregister(this); }
        bool IsReadOnly(const VQ::EntityId& entityId) override { return m_readOnly.count(VQ::u64(entityId)) != 0; }
        std::set<VQ::u64> m_readOnly;
    };
} // namespace TransformSelectionWorld
