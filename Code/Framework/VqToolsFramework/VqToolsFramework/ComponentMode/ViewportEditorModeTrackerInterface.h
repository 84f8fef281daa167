#pragma once
// Which editor modes (default selection, component mode, focus, entity
// picking) are on in each viewport. One tracker exists per editor, found in
// the interface registry; every caller uses the editor entity context id as
// the viewport id.

#include <VqCore/Math/Uuid.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/base.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    //! Values above Pick are no mode.
    enum class ViewportEditorMode : VQ::u8
    {
        Default = 0,
        Component = 1,
        Focus = 2,
        Pick = 3,
    };

    //! Scripts see it as its one-byte value.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<ViewportEditorMode>) { return VQ::VqTypeInfo<VQ::u8>::Uuid(); }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<ViewportEditorMode>) { return VQ::TypeNameString("ViewportEditorMode"); }

    //! The modes of one viewport, as they are read.
    class ViewportEditorModesInterface
    {
    public:
        VQ_RTTI(ViewportEditorModesInterface, "{2421496C-4A46-41C9-8AEF-AE2B6E43E6CF}");
        virtual ~ViewportEditorModesInterface() = default;

        virtual bool IsModeActive(ViewportEditorMode mode) const = 0;
    };

    struct ViewportEditorModeTrackerInfo
    {
        VQ::Uuid m_id; //!< the viewport id
    };

    class ViewportEditorModeTrackerInterface
    {
    public:
        VQ_RTTI(ViewportEditorModeTrackerInterface, "{7D72A4F7-2147-4ED9-A315-E456A3BE3CF6}");
        virtual ~ViewportEditorModeTrackerInterface() = default;

        using ModeOutcome = VQ::Outcome<void, VQStd::string>;

        //! Fails for a mode that is already active or is no mode.
        virtual ModeOutcome ActivateMode(const ViewportEditorModeTrackerInfo& viewportInfo, ViewportEditorMode mode) = 0;
        //! Fails for a mode that is not active, is no mode, or on a viewport not tracked before.
        virtual ModeOutcome DeactivateMode(const ViewportEditorModeTrackerInfo& viewportInfo, ViewportEditorMode mode) = 0;
        //! Null when the viewport is not tracked.
        virtual const ViewportEditorModesInterface* GetViewportEditorModes(const ViewportEditorModeTrackerInfo& viewportInfo) const = 0;
        virtual size_t GetTrackedViewportCount() const = 0;
        virtual bool IsViewportModeTracked(const ViewportEditorModeTrackerInfo& viewportInfo) const = 0;
    };
} // namespace VqToolsFramework
