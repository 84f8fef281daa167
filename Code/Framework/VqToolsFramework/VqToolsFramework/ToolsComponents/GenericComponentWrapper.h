#pragma once
// An editor component that carries a runtime component which has no editor
// form of its own. It owns the wrapped component (the template), shows it in
// the inspector under the template's own name with the template's properties
// directly under its row, and clones the template into the runtime entity when
// the editor entity is exported. The template may be missing (its type is
// unknown to this build); such a wrapper declares no services, exports nothing
// and answers its own type as its underlying type.
//
// A runtime component takes part in editing by implementing
// RuntimeComponentEditorHooks; the wrapper forwards init, activation, viewport
// display and the primary asset to it. Its descriptor answers the service
// queries with the template's descriptor, so ordering and compatibility treat
// a wrapped component like the runtime component itself. Main thread only.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>

#include <VqFramework/Entity/EntityDebugDisplayBus.h>

#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/ExportedComponent.h>

namespace VQ::Serialize
{
    class ClassData;
}

namespace VqToolsFramework::Components
{
    //! Implemented by runtime components that want to act while they are edited inside a wrapper.
    class RuntimeComponentEditorHooks
    {
    public:
        VQ_RTTI(RuntimeComponentEditorHooks, "{A6ECB561-1C69-4438-92E5-1CC4EC0C9E93}");

        virtual ~RuntimeComponentEditorHooks() = default;

        virtual void EditorInit(VQ::EntityId entityId) = 0;
        virtual void EditorActivate(VQ::EntityId entityId) = 0;
        virtual void EditorDeactivate(VQ::EntityId entityId) = 0;
        virtual void EditorDisplay(VQ::EntityId entityId, VqFramework::DebugDisplayRequests& debugDisplay, const VQ::Transform& world) = 0;
        virtual void EditorSetPrimaryAsset(const VQ::Data::AssetId& assetId) = 0;
    };

    class GenericComponentWrapper
        : public EditorComponentBase
        , private VqFramework::EntityDebugDisplayEventBus::Handler
    {
    public:
        VQ_RTTI(GenericComponentWrapper, "{68D358CA-89B9-4730-8BA6-E181DEA28FDE}", EditorComponentBase)
        VQ_CLASS_ALLOCATOR(GenericComponentWrapper, ::VQ::ComponentAllocator)

        GenericComponentWrapper() = default;
        //! Creates the template through the descriptor of the class's type; none when the type has no descriptor.
        explicit GenericComponentWrapper(const VQ::Serialize::ClassData* templateClassData);
        //! Takes ownership of the component and its component id. A component
        //! still attached to an entity is refused with an error and the wrapper stays empty.
        explicit GenericComponentWrapper(VQ::Component* templateComponent);
        //! Copies clone the template through the application's serialize context;
        //! neither the serialized identifier nor the component id is copied.
        GenericComponentWrapper(const GenericComponentWrapper& other);
        GenericComponentWrapper& operator=(const GenericComponentWrapper& other);
        GenericComponentWrapper(GenericComponentWrapper&& other) noexcept;
        GenericComponentWrapper& operator=(GenericComponentWrapper&& other) noexcept;
        ~GenericComponentWrapper() override;

        //! The descriptor registered under the wrapper's type id, or a new one.
        static VQ::ComponentDescriptor* CreateDescriptor();
        static void Reflect(VQ::ReflectContext* context);

        VQ::Component* GetTemplate() const { return m_template; }
        //! Hands the template and its ownership to the caller; the wrapper becomes empty.
        VQ::Component* ReleaseTemplate();

        //! The template's friendly name, computed once; empty without a template.
        const char* GetDisplayName();
        //! The template's friendly description, or its name when it has none.
        const char* GetDisplayDescription();

        VQ::Uuid GetUnderlyingComponentType() const override;
        ValidationOutcome ValidateComponentRequirements(
            const VQStd::vector<VQ::Entity*>& entities, const VQStd::unordered_set<VQ::Crc32>& platformTags) const override;
        void Init() override;
        void Activate() override;
        void Deactivate() override;
        void BuildGameEntity(VQ::Entity* gameEntity) override;
        void SetPrimaryAsset(const VQ::Data::AssetId& assetId) override;

    private:
        void DisplayEntityViewport(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay) override;

        //! What the runtime export hands over in place of the wrapper: its template, kept by the wrapper.
        static VQ::ExportedComponent ExportComponent(VQ::Component* wrapper, const VQStd::unordered_set<VQ::Crc32>& platformTags);
        void FindHooks();
        //! Asserts when the wrapper's entity is past its initialised state.
        void AssertNotActivated() const;

        VQ::Component* m_template = nullptr; //!< owned
        RuntimeComponentEditorHooks* m_hooks = nullptr; //!< points into the template
        VQStd::string m_displayName;
        VQStd::string m_displayDescription;
    };

    //! Answers the service queries of wrappers with those of the wrapped component's type.
    class GenericComponentWrapperDescriptor : public VQ::ComponentDescriptorHelper<GenericComponentWrapper>
    {
    public:
        VQ_CLASS_ALLOCATOR(GenericComponentWrapperDescriptor, VQ::SystemAllocator)

        void GetProvidedServices(DependencyArrayType& provided, const VQ::Component* instance) const override;
        void GetDependentServices(DependencyArrayType& dependent, const VQ::Component* instance) const override;
        void GetRequiredServices(DependencyArrayType& required, const VQ::Component* instance) const override;
        void GetIncompatibleServices(DependencyArrayType& incompatible, const VQ::Component* instance) const override;
    };
} // namespace VqToolsFramework

namespace VqToolsFramework
{
    //! The component's type as the editor sees it: a wrapper answers the type it wraps.
    VQ::Uuid GetUnderlyingComponentType(const VQ::Component& component);
    //! The object of that type: the component a wrapper wraps, else the component itself. Member attributes of the
    //! underlying type's reflection are called on it.
    const VQ::Component& GetUnderlyingComponent(const VQ::Component& component);
} // namespace VqToolsFramework
