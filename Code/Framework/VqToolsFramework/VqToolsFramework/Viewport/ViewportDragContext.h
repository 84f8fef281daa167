#pragma once
// What the editor host's viewport tells drop handlers about a drag over it:
// the world position under the cursor. The host sends its Qt drag events on
// VqQtComponents::DragAndDropEventsBus at EditorViewportDragContextId with
// this context; handlers that only recognise the context's type leave other
// contexts sent at that id alone.

#include <VqQtComponents/Components/Widgets/DragAndDropBus.h>

#include <VqCore/Math/Vector3.h>

namespace VqToolsFramework
{
    //! The lower-case CRC-32 of "EditorViewport".
    inline constexpr VQ::u32 EditorViewportDragContextId = 0x17395ACA;

    class ViewportDragContext : public VqQtComponents::DragAndDropContextBase
    {
    public:
        VQ_RTTI(ViewportDragContext, "{8297256B-8DD4-499C-B564-0EAA829E8ACA}", VqQtComponents::DragAndDropContextBase);

        VQ::Vector3 m_hitLocation = VQ::Vector3::CreateZero();
    };
} // namespace VqToolsFramework
