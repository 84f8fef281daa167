/*
 * Fills the module's descriptor list while the module is being constructed. The constructor runs
 * down a fixed sequence of calls; each asks one component class for its descriptor and puts the
 * answer at the end of m_descriptors, so the order of the calls is the order of the list. The
 * constructor makes no component itself: its result is the list, which the application uses to
 * register the types. The includes supply the complete class behind each call, so a component
 * needs both its header and its call here.
 */
#include <VqToolsFramework/VqToolsFrameworkModule.h>

#include <VqToolsFramework/ActionManager/Action/ActionManagerSystemComponent.h>
#include <VqToolsFramework/Archive/ArchiveComponent.h>
#include <VqToolsFramework/Asset/AssetSystemComponent.h>
#include <VqToolsFramework/AssetBundle/AssetBundleComponent.h>
#include <VqToolsFramework/Component/EditorComponentAPIComponent.h>
#include <VqToolsFramework/Component/EditorLevelComponentAPIComponent.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntitySystemComponent.h>
#include <VqToolsFramework/Entity/EditorEntityActionComponent.h>
#include <VqToolsFramework/Entity/EditorEntityContextComponent.h>
#include <VqToolsFramework/Entity/EditorEntityFixupComponent.h>
#include <VqToolsFramework/Entity/EditorEntityModelComponent.h>
#include <VqToolsFramework/Entity/EditorEntitySearchComponent.h>
#include <VqToolsFramework/Entity/EditorEntitySortComponent.h>
#include <VqToolsFramework/Entity/EntityUtilityComponent.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntitySystemComponent.h>
#include <VqToolsFramework/FocusMode/FocusModeSystemComponent.h>
#include <VqToolsFramework/Metadata/MetadataManager.h>
#include <VqToolsFramework/Metadata/UuidUtils.h>
#include <VqToolsFramework/PaintBrush/GlobalPaintBrushSettingsSystemComponent.h>
#include <VqToolsFramework/Prefab/EditorPrefabComponent.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>
#include <VqToolsFramework/Prefab/Procedural/ProceduralPrefabSystemComponent.h>
#include <VqToolsFramework/PropertyTreeEditor/PropertyTreeEditorComponent.h>
#include <VqToolsFramework/Render/EditorIntersectorComponent.h>
#include <VqToolsFramework/Script/LuaEditorSystemComponent.h>
#include <VqToolsFramework/Script/LuaSymbolsReporterSystemComponent.h>
#include <VqToolsFramework/Slice/SliceDependencyBrowserComponent.h>
#include <VqToolsFramework/Slice/SliceMetadataEntityContextComponent.h>
#include <VqToolsFramework/Slice/SliceRequestComponent.h>
#include <VqToolsFramework/SourceControl/PerforceComponent.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserComponent.h>
#include <VqToolsFramework/Thumbnails/ThumbnailerComponent.h>
#include <VqToolsFramework/Thumbnails/ThumbnailerNullComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorDisabledCompositionComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorEntityIconComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorInspectorComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorLockComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorNonUniformScaleComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorPendingCompositionComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorSelectionAccentSystemComponent.h>
#include <VqToolsFramework/ToolsComponents/EditorVisibilityComponent.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>
#include <VqToolsFramework/ToolsComponents/ScriptEditorComponent.h>
#include <VqToolsFramework/ToolsComponents/SelectionComponent.h>
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>
#include <VqToolsFramework/Viewport/LocalViewBookmarkComponent.h>
#include <VqToolsFramework/Viewport/ViewBookmarkSystemComponent.h>
#include <VqToolsFramework/ToolsComponents/VqToolsFrameworkConfigurationSystemComponent.h>
#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiSystemComponent.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>
#include <VqToolsFramework/ViewportSelection/EditorInteractionSystemComponent.h>


namespace VqToolsFramework
{
    // The class is named explicitly at the call, as there is no argument to deduce it from, and it
    // must be complete and offer a CreateDescriptor that can be called without an object. The body
    // can stand in this source file rather than in the header because the constructor below uses
    // it here; a member in another source file calling it for a new class would compile against
    // the declaration and find no definition to link to. Nothing looks for duplicates: a class
    // named in two calls would be listed twice.
    template<class ComponentClass>
    void VqToolsFrameworkModule::AppendDescriptor()
    {
        // A descriptor registered before is handed out again with a use of its own, which the base gives back
        // with the others: it lives on while its creator holds it, and goes with the last holder.
        m_descriptors.push_back(ComponentClass::CreateDescriptor());
    }

    // The list keeps the order the editor host expects.
    VqToolsFrameworkModule::VqToolsFrameworkModule()
    {
        // First of 52 calls, each adding one entry behind those before it. A call inserted in the
        // middle moves the later entries back by one; a call removed leaves its class off the
        // list, and the file still compiles without a warning sign.
        AppendDescriptor<ActionManagerSystemComponent>();
        AppendDescriptor<Components::TransformComponent>();
        AppendDescriptor<Components::EditorNonUniformScaleComponent>();
        AppendDescriptor<Components::SelectionComponent>();
        AppendDescriptor<Components::GenericComponentWrapper>();
        AppendDescriptor<Components::PropertyManagerComponent>();
        AppendDescriptor<Components::ScriptEditorComponent>();
        AppendDescriptor<Components::EditorSelectionAccentSystemComponent>();
        // The namespace does not follow from the header's folder: this class comes from the Entity
        // folder and sits directly in VqToolsFramework, while EditorEntityActionComponent further
        // down comes from the same folder and needs the Components qualifier.
        AppendDescriptor<EditorEntityContextComponent>();
        AppendDescriptor<EditorEntityFixupComponent>();
        AppendDescriptor<EntityUtilityComponent>();
        AppendDescriptor<ContainerEntitySystemComponent>();
        AppendDescriptor<ReadOnlyEntitySystemComponent>();
        AppendDescriptor<FocusModeSystemComponent>();
        AppendDescriptor<SliceMetadataEntityContextComponent>();
        AppendDescriptor<SliceRequestComponent>();
        // The qualifier is looked up from inside VqToolsFramework, so it means
        // VqToolsFramework::Prefab. The procedural component shares it although its header lies
        // one folder deeper.
        AppendDescriptor<Prefab::PrefabSystemComponent>();
        AppendDescriptor<Prefab::EditorPrefabComponent>();
        AppendDescriptor<Prefab::ProceduralPrefabSystemComponent>();
        AppendDescriptor<ViewBookmarkSystemComponent>();
        AppendDescriptor<LocalViewBookmarkComponent>();
        AppendDescriptor<Components::EditorEntityActionComponent>();
        AppendDescriptor<Components::EditorEntityIconComponent>();
        AppendDescriptor<Components::EditorInspectorComponent>();
        AppendDescriptor<Components::EditorLockComponent>();
        AppendDescriptor<Components::EditorPendingCompositionComponent>();
        AppendDescriptor<Components::EditorVisibilityComponent>();
        AppendDescriptor<Components::EditorDisabledCompositionComponent>();
        AppendDescriptor<Components::EditorOnlyEntityComponent>();
        AppendDescriptor<Components::EditorEntitySortComponent>();
        AppendDescriptor<Components::EditorEntityModelComponent>();
        AppendDescriptor<AssetSystem::AssetSystemComponent>();
        AppendDescriptor<PerforceComponent>();
        AppendDescriptor<ArchiveComponent>();
        AppendDescriptor<AssetBundleComponent>();
        AppendDescriptor<SliceDependencyBrowserComponent>();
        // Both thumbnailer classes are listed unconditionally, the null one included. Nothing in
        // this constructor picks one over the other.
        AppendDescriptor<Thumbnailer::ThumbnailerComponent>();
        AppendDescriptor<Thumbnailer::ThumbnailerNullComponent>();
        AppendDescriptor<AssetBrowser::AssetBrowserComponent>();
        AppendDescriptor<EditorInteractionSystemComponent>();
        AppendDescriptor<Components::EditorComponentAPIComponent>();
        AppendDescriptor<Components::EditorLevelComponentAPIComponent>();
        AppendDescriptor<Components::PropertyTreeEditorComponent>();
        AppendDescriptor<Components::EditorEntitySearchComponent>();
        AppendDescriptor<Components::EditorIntersectorComponent>();
        // This header is in the ToolsComponents folder, yet the class takes no Components
        // qualifier, unlike the entries from that folder higher up.
        AppendDescriptor<VqToolsFrameworkConfigurationSystemComponent>();
        AppendDescriptor<Components::EditorEntityUiSystemComponent>();
        AppendDescriptor<Script::LuaSymbolsReporterSystemComponent>();
        AppendDescriptor<Script::LuaEditorSystemComponent>();
        AppendDescriptor<GlobalPaintBrushSettingsSystemComponent>();
        AppendDescriptor<MetadataManager>();
        // The header of this class is UuidUtils.h, so its name does not lead straight to the file.
        // A component added after this line leaves the places of the earlier entries unchanged.
        AppendDescriptor<UuidUtilComponent>();
    }
} // namespace VqToolsFramework
