#pragma once
// The base of every component that lives on an editor entity while a level or
// prefab is edited. It gives each component a per-entity name that stays the
// same across saves (the class name, with a counter when the entity already
// has one of that class under that name), keeps the entity's editor transform
// at hand while the entity is active, and carries the editor's hooks: building
// the runtime counterpart, taking a primary asset and describing menu entries
// (EditorComponentContextMenu.h turns them into Qt actions).
// Everything runs on the editor's main thread.

#include <VqCore/Component/Component.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>
#include <VqToolsFramework/API/PropertyModificationRefreshLevel.h>

namespace VQ
{
    class TransformInterface;
    namespace Data
    {
        class AssetId;
    }
} // namespace VQ

namespace VqToolsFramework::Components
{
    //! One entry a component adds to its context menu in the inspector. Free of Qt, so
    //! that components of the Qt-free tools core can offer entries; the Qt editor
    //! interface turns them into menu actions.
    struct ComponentContextMenuAction
    {
        VQStd::string m_text; //!< untranslated; the menu translates it
        bool m_enabled = true;
        VQStd::function<void()> m_triggered;
    };

    class EditorComponentBase : public VQ::Component
    {
    public:
        VQ_RTTI(EditorComponentBase, "{D5346BD4-7F20-444E-B370-327ACD03D4A0}", VQ::Component)

        //! The type id of the editor transform component whose transform is cached.
        static const VQ::Uuid& EditorTransformComponentTypeId();

        EditorComponentBase() = default;
        ~EditorComponentBase() override = default;

        void SetSerializedIdentifier(VQStd::string identifier) override { m_serializedIdentifier = std::move(identifier); }
        VQStd::string GetSerializedIdentifier() const override { return m_serializedIdentifier; }

        void Init() override {}
        void Activate() override;
        void Deactivate() override;
        //! Names the component unless it arrived with a name (loaded or copied).
        void OnAfterEntitySet() override;

        //! Adds the runtime counterpart of this component to the runtime entity being built; none by default.
        virtual void BuildGameEntity(VQ::Entity* /*gameEntity*/) {}
        virtual void SetPrimaryAsset(const VQ::Data::AssetId& /*assetId*/) {}
        //! The component's own context-menu entries, in menu order; none by default.
        virtual void GetContextMenuActions(VQStd::vector<ComponentContextMenuAction>& /*actions*/) {}

        static void Reflect(VQ::ReflectContext* context);

        //! A name no other component of the same class on the entity has,
        //! counting its pending and disabled components too. Not stored.
        VQStd::string GenerateComponentSerializedIdentifier();

        //! Reports the active owning entity as changed to the tools application.
        void SetDirty();

        //! The editor transform while the entity is active; asserts and gives null otherwise.
        VQ::TransformInterface* GetTransform() const;
        //! The entity's transforms, or the identity without an active editor transform.
        VQ::Transform GetWorldTM() const;
        VQ::Transform GetLocalTM() const;

        bool IsSelected() const;

        //! Asks the property editors to refresh this component's display at the given level.
        void InvalidatePropertyDisplay(PropertyModificationRefreshLevel level);

    private:
        VQStd::string m_serializedIdentifier;
        VQ::TransformInterface* m_transform = nullptr; //!< not owned; valid between Activate and Deactivate
    };
} // namespace VqToolsFramework::Components
