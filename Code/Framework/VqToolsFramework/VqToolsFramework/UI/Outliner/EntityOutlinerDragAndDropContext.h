#pragma once
// What the entity outliner tells drop handlers about a drop: the data and the
// entity dropped on (the invalid id for the root). Handlers connect to
// VqQtComponents::DragAndDropItemViewEventsBus at EntityOutlinerContextId.

#include <VqQtComponents/Components/Widgets/DragAndDropBus.h>

#include <VqCore/Component/EntityId.h>

class QMimeData;

namespace VqToolsFramework
{
    //! The lower-case CRC-32 of "EntityOutliner".
    inline constexpr VQ::u32 EntityOutlinerContextId = 0x5BAB4566;

    class EntityOutlinerDragAndDropContext : public VqQtComponents::DragAndDropContextBase
    {
    public:
        VQ_RTTI(EntityOutlinerDragAndDropContext, "{5CF08C17-C5C0-48C5-873F-702E9402D162}", VqQtComponents::DragAndDropContextBase);

        const QMimeData* m_dataBeingDropped = nullptr;
        VQ::EntityId m_parentEntity;
    };
} // namespace VqToolsFramework
