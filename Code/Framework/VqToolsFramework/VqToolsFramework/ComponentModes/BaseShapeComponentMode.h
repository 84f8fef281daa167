#pragma once
// The common base of the component modes of shapes. It holds two sub-modes,
// each a viewport edit that owns the manipulators of one task: 0 edits the
// shape's dimensions, 1 its translation offset. The user switches between
// them with a two-button viewport cluster, keys 1 and 2 (through overrides or
// the action manager) and Ctrl + mouse wheel, and R resets the current one.
//
// Contract of a concrete shape mode: it fills both entries of m_subModes before
// anything else runs, connects the ShapeComponentModeRequests handler at its
// pair, calls SetupCluster exactly when it allows the translation offset, and
// sets up the edit of the current sub-mode; the destructor undoes the last
// three. Main thread only.

#include <VqToolsFramework/ComponentMode/EditorBaseComponentMode.h>
#include <VqToolsFramework/ComponentModes/BaseShapeViewportEdit.h>
#include <VqToolsFramework/ComponentModes/ShapeComponentModeBus.h>
#include <VqToolsFramework/ViewportUi/ViewportUiIds.h>

#include <VqCore/EBus/Event.h>

#include <array>
#include <memory>

namespace VqToolsFramework
{
    class BaseShapeComponentMode
        : public ComponentModeFramework::EditorBaseComponentMode
        , public ShapeComponentModeRequestBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(BaseShapeComponentMode, VQ::SystemAllocator)
        VQ_RTTI(BaseShapeComponentMode, "{19DE4C0C-4918-4D1B-8F3D-365D731AC20C}", ComponentModeFramework::EditorBaseComponentMode)

        using SubMode = ShapeComponentModeRequests::SubMode;

        BaseShapeComponentMode(const VQ::EntityComponentIdPair& entityComponentIdPair, VQ::Uuid componentType, bool allowTranslationOffset);
        ~BaseShapeComponentMode() override;

        //! Ctrl + wheel switches to the other sub-mode when the translation offset is allowed.
        bool HandleMouseInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction) override;
        void Refresh() override;

        SubMode GetShapeSubMode() const override;
        //! Tears down the current edit and sets up the requested one; asserts for a value other than 0 or 1.
        void SetShapeSubMode(SubMode mode) override;
        void ResetShapeSubMode() override;

        //! The actions of the mode in the action manager: the category and ids are formed from the mode name.
        static void RegisterActions(const char* modeName);
        static void BindActionsToModes(const char* modeName, const char* modeIdentifier);
        static void BindActionsToMenus(const char* modeName);

    protected:
        VQStd::vector<ActionOverride> PopulateActionsImpl() override;
        //! The cluster of the two sub-mode buttons at the viewport's top left.
        void SetupCluster();

        ViewportUi::ClusterId m_clusterId = ViewportUi::InvalidClusterId;
        std::array<ViewportUi::ButtonId, 2> m_buttonIds = { ViewportUi::InvalidButtonId, ViewportUi::InvalidButtonId };
        std::array<std::unique_ptr<BaseShapeViewportEdit>, 2> m_subModes;
        SubMode m_subMode = SubMode::Dimensions;
        bool m_allowTranslationOffset = false;
        VQ::EventHandler<ViewportUi::ButtonId> m_modeSelectionHandler;
        VQ::EntityComponentIdPair m_shapeEntityComponentIdPair;
    };
} // namespace VqToolsFramework
