#pragma once
// What the editor host asks of the entity outliner panel and of the editor's
// windows as a whole. Any number of listeners; main thread only.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework
{
    class EntityOutlinerRequests : public VQ::EBusTraits
    {
    public:
        virtual ~EntityOutlinerRequests() = default;

        //! Opens the name editor on the entity's row.
        virtual void TriggerRenameEntityUi(const VQ::EntityId& /*entityId*/) {}
    };
    using EntityOutlinerRequestBus = VQ::EBus<EntityOutlinerRequests>;

    class EditorWindowUIRequests : public VQ::EBusTraits
    {
    public:
        virtual ~EditorWindowUIRequests() = default;

        //! Whether the user may interact with the editor's panels.
        virtual void SetEditorUiEnabled(bool /*enable*/) {}
    };
    using EditorWindowUIRequestBus = VQ::EBus<EditorWindowUIRequests>;
} // namespace VqToolsFramework
