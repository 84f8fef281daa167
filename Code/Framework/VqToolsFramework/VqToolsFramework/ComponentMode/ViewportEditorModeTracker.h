#pragma once
// The editor's record of which modes are on in each viewport. It refuses
// inconsistent requests (switching on a mode that is on, off one that is off,
// a value that is no mode) with a failed outcome and prints nothing; every
// accepted change is announced on ViewportEditorModeNotificationsBus after
// the flag has changed. A viewport id, once touched, stays tracked.

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerInterface.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <array>
#include <deque>
#include <memory>

namespace VqToolsFramework
{
    //! The modes of one viewport.
    class ViewportEditorModes : public ViewportEditorModesInterface
    {
    public:
        static constexpr size_t NumEditorModes = 4;

        //! Sets the flag, also when it was set; fails only for a value that is no mode.
        ViewportEditorModeTrackerInterface::ModeOutcome ActivateMode(ViewportEditorMode mode);
        //! Clears the flag, also when it was clear; fails only for a value that is no mode.
        ViewportEditorModeTrackerInterface::ModeOutcome DeactivateMode(ViewportEditorMode mode);

        //! False, with an assertion, for a value that is no mode.
        bool IsModeActive(ViewportEditorMode mode) const override;

    private:
        std::array<bool, NumEditorModes> m_editorModes = {};
    };

    class ViewportEditorModeTracker : public ViewportEditorModeTrackerInterface
    {
    public:
        VQ_CLASS_ALLOCATOR(ViewportEditorModeTracker, VQ::SystemAllocator)

        ModeOutcome ActivateMode(const ViewportEditorModeTrackerInfo& viewportInfo, ViewportEditorMode mode) override;
        ModeOutcome DeactivateMode(const ViewportEditorModeTrackerInfo& viewportInfo, ViewportEditorMode mode) override;
        const ViewportEditorModesInterface* GetViewportEditorModes(const ViewportEditorModeTrackerInfo& viewportInfo) const override;
        size_t GetTrackedViewportCount() const override;
        bool IsViewportModeTracked(const ViewportEditorModeTrackerInfo& viewportInfo) const override;

    private:
        //! A change of one viewport's modes, with the modes as the change left them.
        struct Change
        {
            VQ::Uuid m_id;
            ViewportEditorModes m_modes;
            ViewportEditorMode m_mode;
            bool m_activated;
        };

        void Announce(const VQ::Uuid& id, const ViewportEditorModes& modes, ViewportEditorMode mode, bool activated);

        VQStd::unordered_map<VQ::Uuid, ViewportEditorModes> m_viewportEditorModes;
        std::deque<Change> m_changesToAnnounce; //!< changes not yet heard by every listener
        bool m_announcing = false;
        std::shared_ptr<int> m_lifetime = std::make_shared<int>(0); //!< expires when the tracker is destroyed
    };
} // namespace VqToolsFramework
