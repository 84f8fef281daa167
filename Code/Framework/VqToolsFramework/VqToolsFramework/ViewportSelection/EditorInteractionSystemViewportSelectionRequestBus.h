#pragma once
// Which behaviour the viewport's mouse interaction follows, per entity context:
// the default selection, or a handler a caller installs (such as the entity
// picker of pick mode). Main thread.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VqToolsFramework
{
    class EditorVisibleEntityDataCacheInterface;
    class ViewportEditorModeTrackerInterface;

    //! A viewport interaction behaviour.
    class ViewportSelectionRequests
    {
    public:
        virtual ~ViewportSelectionRequests() = default;
    };

    using ViewportSelectionRequestsBuilderFn = VQStd::function<std::unique_ptr<ViewportSelectionRequests>(
        const EditorVisibleEntityDataCacheInterface*, ViewportEditorModeTrackerInterface*)>;

    class EditorInteractionSystemViewportSelection : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using BusIdType = VQ::Uuid;
        virtual ~EditorInteractionSystemViewportSelection() = default;

        //! Replaces the current behaviour with the one the factory makes.
        virtual void SetHandler(const ViewportSelectionRequestsBuilderFn& interactionRequestsBuilder) = 0;
        virtual void SetDefaultHandler() = 0;
        //! The cache of the entities the viewport shows; null when the context keeps none.
        virtual const EditorVisibleEntityDataCacheInterface* GetEntityDataCache() const { return nullptr; }
    };
    using EditorInteractionSystemViewportSelectionRequestBus = VQ::EBus<EditorInteractionSystemViewportSelection>;

    //! The viewport behaviour of pick mode: a left press delivers the entity under the cursor to the picker.
    class EditorPickEntitySelection : public ViewportSelectionRequests
    {
    public:
        EditorPickEntitySelection(const EditorVisibleEntityDataCacheInterface* entityDataCache, ViewportEditorModeTrackerInterface* viewportEditorModeTracker);

        //! Delivers a valid entity to every picker, then ends pick mode everywhere.
        void OnLeftMousePress(VQ::EntityId entityUnderCursor);

    private:
        const EditorVisibleEntityDataCacheInterface* m_entityDataCache;
        ViewportEditorModeTrackerInterface* m_viewportEditorModeTracker;
    };
} // namespace VqToolsFramework
