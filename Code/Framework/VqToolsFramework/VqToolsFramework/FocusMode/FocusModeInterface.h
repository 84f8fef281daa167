#pragma once
// The editor's focus mode: entities outside the focus root's hierarchy are
// shown dimmed and cannot be picked. Found in the interface registry.

#include <VqCore/Component/EntityId.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework
{
    class FocusModeInterface
    {
    public:
        VQ_RTTI(FocusModeInterface, "{4C7B2D91-E3A8-4F56-9B0C-8D2E6A1F7C35}");
        virtual ~FocusModeInterface() = default;

        //! The invalid id clears the focus root.
        virtual void SetFocusRoot(VQ::EntityId entityId) = 0;
    };
} // namespace VqToolsFramework
