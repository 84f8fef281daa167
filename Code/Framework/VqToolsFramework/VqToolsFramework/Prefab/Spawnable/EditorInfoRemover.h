#pragma once
// The conversion step that turns the editor entities of every prefab document
// into game entities, so that later steps see runtime data only. Each editor
// entity is rebuilt with the same id and name from the game form of its
// components: the component cloned, a replacement that the component's class
// picks through its export callback, nothing (when the class is not exported
// for the target platforms), or what an editor component adds in its
// BuildGameEntity. Entities marked editor-only are dropped once an
// editor-only entity handler has repaired what hung on them.
//
// A document is changed only when all of its entities exported and validated;
// the first failure leaves it as it was and is reported (window "Prefab")
// before the next document is tried. It also fails the context's run: the
// document still holds editor entities, which must not become products.

#include <VqToolsFramework/Prefab/Spawnable/ComponentRequirementsValidator.h>
#include <VqToolsFramework/Prefab/Spawnable/EditorOnlyEntityHandler.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessor.h>

#include <VqCore/Component/ExportedComponent.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/expected.h>
#include <VqCore/std/string/string.h>

#include <memory>

namespace VQ
{
    class Attribute;
    class Component;
    class Entity;
    class ReflectContext;
    class SerializeContext;
} // namespace VQ

namespace VqToolsFramework::Components
{
    class EditorComponentBase;
}

namespace VqToolsFramework::Prefab
{
    class Instance;
}

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    class PrefabDocument;

    using ComponentPlatformTags = VQStd::unordered_set<VQ::Crc32>;

    //! Whether the export attributes of the component's class ("ExportIfAllPlatforms",
    //! "ExportIfAnyPlatforms") let it onto the given platforms; true for a class
    //! without editor data, an error for an attribute not bound to a tag list.
    VQStd::expected<bool, VQStd::string> CheckExportAttributes(
        VQ::Component* component, const ComponentPlatformTags& platformTags, const VQ::SerializeContext* serializeContext);
    //! The final export decision for a component: dropped by its attributes, or
    //! replaced through its class's custom export callback, following the
    //! replacement's own attributes and callback in turn. A component made for
    //! the export that the final decision does not name is destroyed here.
    VQStd::expected<VQ::ExportedComponent, VQStd::string> ResolveExportedComponent(
        VQ::ExportedComponent& component, const ComponentPlatformTags& platformTags, const VQ::SerializeContext* serializeContext);
    //! Destroys a component made for the export (delete-after-export set) that ends up unused: it belongs to no
    //! one else. Leaves alone `keep`, a component on an entity and one that belongs to someone else.
    void ReleaseIfOwned(const VQ::ExportedComponent& exported, const VQ::Component* keep);

    class EditorInfoRemover : public PrefabProcessor
    {
    public:
        VQ_CLASS_ALLOCATOR(EditorInfoRemover, VQ::SystemAllocator);
        VQ_RTTI(VqToolsFramework::Prefab::PrefabConversionUtils::EditorInfoRemover, "{50B48C7E-C9DE-48DE-8438-1A186A8EEAC8}", PrefabProcessor);

        using Result = VQStd::expected<void, VQStd::string>;
        using ExportEntityResult = VQStd::expected<std::unique_ptr<VQ::Entity>, VQStd::string>;
        using ShouldExportResult = VQStd::expected<bool, VQStd::string>;
        using ExportedComponentResult = VQStd::expected<VQ::ExportedComponent, VQStd::string>;

        //! The world handler, then the UI handler: the order of preference.
        EditorInfoRemover();
        ~EditorInfoRemover() override;
        EditorInfoRemover(const EditorInfoRemover&) = delete;
        EditorInfoRemover& operator=(const EditorInfoRemover&) = delete;

        void Process(PrefabProcessorContext& context) override;

        static void Reflect(VQ::ReflectContext* context);

        Result RemoveEditorInfo(PrefabDocument& document, VQ::SerializeContext* serializeContext, PrefabProcessorContext& context);

        //! Every entity of the instance and its nested instances, container entities included.
        static void GetEntitiesFromInstance(Instance& instance, VQStd::vector<VQ::Entity*>& entities);

        //! The first candidate that claims any of the entities; none claims an
        //! entity list without transforms and UI elements.
        void SetEditorOnlyEntityHandlerFromCandidates(const VQStd::vector<VQ::Entity*>& entities);
        void ClearEditorOnlyEntityIds();
        bool HasValidEditorOnlyHandler() const { return m_editorOnlyEntityHandler != nullptr; }
        //! Records the entity as one to drop when it is marked editor-only: through the chosen handler, or as itself
        //! when none is chosen.
        void AddEntityIdIfEditorOnly(VQ::Entity* entity);
        //! Lets the chosen handler repair the list, then takes the editor-only entities out of it.
        Result RemoveEditorOnlyEntities(VQStd::vector<VQ::Entity*>& entities);

        //! A new game entity with the editor entity's id and name.
        ExportEntityResult ExportEntity(VQ::Entity* sourceEntity, PrefabProcessorContext& context);
        Result ExportComponent(VQ::Component* component, PrefabProcessorContext& context, const VQ::Entity* sourceEntity, VQ::Entity* exportEntity);

        //! Empties the tags, then reads the attribute on the component into them;
        //! false when the attribute is not bound to a list of platform tags.
        static bool ReadComponentAttribute(VQ::Component* component, VQ::Attribute* attribute, VQStd::vector<VQ::Crc32>& attributeTags);
        //! Whether the class's platform attributes allow the component on the context's platforms.
        ShouldExportResult ShouldExportComponent(VQ::Component* component, PrefabProcessorContext& context) const;
        //! The final decision for a component, following custom export callbacks
        //! from one component to the next. A component made for the export
        //! (the owned flag) that the final decision does not name is destroyed here.
        ExportedComponentResult ResolveExportedComponent(VQ::ExportedComponent& component, PrefabProcessorContext& context);
        //! Gives what the editor component adds the editor component's id and
        //! then the following ids the editor entity leaves free.
        Result BuildGameEntity(Components::EditorComponentBase* editorComponent, const VQ::Entity* sourceEntity, VQ::Entity* exportEntity);

    private:
        VQ::SerializeContext* m_serializeContext = nullptr;
        EditorOnlyEntityHandler* m_editorOnlyEntityHandler = nullptr; //!< one of the candidates, or null
        VQStd::vector<std::unique_ptr<EditorOnlyEntityHandler>> m_editorOnlyEntityHandlerCandidates;
        ComponentRequirementsValidator m_componentRequirementsValidator;
        EditorOnlyEntityIdSet m_editorOnlyEntityIds;
    };
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
