/*
 * Switches a shape's component mode between its two edits and offers the switch and a reset
 * through several inputs. Buttons, wheel and override keys call this object directly, while
 * actions of the action manager go through the component mode collection and the request bus to
 * each active pair. Whichever way a switch arrives, SetShapeSubMode carries it out, which keeps
 * the manipulators, m_subMode and the highlighted button in step. The static functions only
 * register and bind actions and need no mode instance.
 */
#include <VqToolsFramework/ComponentModes/BaseShapeComponentMode.h>

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/ActionManager/EditorActionIdentifiers.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManagerInterface.h>
#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>
#include <VqToolsFramework/ComponentMode/ComponentModeCollectionInterface.h>
#include <VqToolsFramework/Manipulators/ManipulatorBus.h>
#include <VqToolsFramework/ViewportUi/ViewportUiRequestBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <cctype>

namespace VqToolsFramework
{
    namespace
    {
        using ViewportUi::DefaultViewportId;
        using ViewportUi::ViewportUiRequestBus;
        using ViewportUi::ViewportUiRequests;
        using SubMode = ShapeComponentModeRequests::SubMode;

        // Sub-mode values double as positions in m_subModes and m_buttonIds, which have two
        // entries each, so a value must be known to be 0 or 1 before it gets here.
        constexpr std::size_t Index(SubMode mode)
        {
            return static_cast<std::size_t>(mode);
        }

        // Registration, mode binding and menu binding all form their ids here and so match only
        // when given the same modeName. "box" and "resetCurrentMode" give
        // "zeno.action.boxComponentMode.resetCurrentMode".
        VQStd::string ActionId(const char* modeName, const char* action)
        {
            return VQStd::string("zeno.action.") + modeName + "ComponentMode." + action;
        }

        // One row of the action table: m_action ends the action id, m_title serves as both name
        // and description, and m_apply runs once for each active pair.
        struct ShapeAction
        {
            const char* m_action;
            const char* m_title;
            const char* m_hotKey;
            VQStd::function<void(const VQ::EntityComponentIdPair&)> m_apply;
        };

        //! The three actions every shape mode offers, each applied to every shape mode in force.
        const std::array<ShapeAction, 3>& ShapeActions()
        {
            // Built on first use and constant afterwards. The order of the rows is also the order
            // of the menu entries.
            static const std::array<ShapeAction, 3> actions = {
                ShapeAction{ "setDimensionsSubMode", "Set Dimensions Mode", "1",
                    [](const VQ::EntityComponentIdPair& pair)
                    { ShapeComponentModeRequestBus::Event(pair, &ShapeComponentModeRequests::SetShapeSubMode, SubMode::Dimensions); } },
                ShapeAction{ "setTranslationOffsetSubMode", "Set Translation Offset Mode", "2",
                    [](const VQ::EntityComponentIdPair& pair)
                    { ShapeComponentModeRequestBus::Event(pair, &ShapeComponentModeRequests::SetShapeSubMode, SubMode::TranslationOffset); } },
                ShapeAction{ "resetCurrentMode", "Reset Current Mode", "R",
                    [](const VQ::EntityComponentIdPair& pair)
                    { ShapeComponentModeRequestBus::Event(pair, &ShapeComponentModeRequests::ResetShapeSubMode); } },
            };
            return actions;
        }

        // Passes on each pair the collection enumerates, whatever its component type. A pair with
        // no shape mode connected at its address has no handler for the event, so nothing happens
        // there.
        void ForEachActiveComponent(const VQStd::function<void(const VQ::EntityComponentIdPair&)>& apply)
        {
            auto* collection = VQ::Interface<ComponentModeCollectionInterface>::Get();
            if (!collection)
            {
                VQ_Assert(false, "Could not retrieve component mode collection.");
                return;
            }
            collection->EnumerateActiveComponents([&apply](const VQ::EntityComponentIdPair& pair, const VQ::Uuid&) { apply(pair); });
        }
    } // namespace

    // Leaves m_subModes empty. Refresh, SetShapeSubMode and ResetShapeSubMode dereference the
    // current entry without a check, so they may run only once the derived mode has filled it.
    BaseShapeComponentMode::BaseShapeComponentMode(
        const VQ::EntityComponentIdPair& entityComponentIdPair, VQ::Uuid componentType, bool allowTranslationOffset)
        : EditorBaseComponentMode(entityComponentIdPair, componentType)
        , m_allowTranslationOffset(allowTranslationOffset)
        , m_shapeEntityComponentIdPair(entityComponentIdPair)
    {
    }

    BaseShapeComponentMode::~BaseShapeComponentMode()
    {
        // Comes first so that no request from the bus can reach the sub-modes while they are being
        // taken down.
        ShapeComponentModeRequestBus::Handler::BusDisconnect();
        // The entry is null if the derived mode never filled it, for instance when its constructor
        // failed early.
        if (m_subModes[Index(m_subMode)])
        {
            m_subModes[Index(m_subMode)]->Teardown();
        }
        // The same condition under which a derived mode calls SetupCluster, so only a cluster that
        // was created is removed.
        if (m_allowTranslationOffset)
        {
            ViewportUiRequestBus::Event(DefaultViewportId, &ViewportUiRequests::RemoveCluster, m_clusterId);
            m_clusterId = ViewportUi::InvalidClusterId;
        }
        // The handler's callback holds this object's pointer, so it is disconnected and replaced
        // by an empty one before the edits it could switch to are destroyed.
        m_modeSelectionHandler.Disconnect();
        m_modeSelectionHandler = VQ::EventHandler<ViewportUi::ButtonId>();
        // Destroying an edit also ends the undo batches it left open.
        m_subModes[Index(SubMode::TranslationOffset)].reset();
        m_subModes[Index(SubMode::Dimensions)].reset();
    }

    void BaseShapeComponentMode::SetupCluster()
    {
        ViewportUiRequestBus::EventResult(m_clusterId, DefaultViewportId, &ViewportUiRequests::CreateCluster, ViewportUi::Alignment::TopLeft);
        const char* icons[] = { "Scale", "Move" };
        const char* tooltips[] = { "Switch to dimensions mode (1)", "Switch to translation offset mode (2)" };
        // Position i is the sub-mode value: 0 gets the "Scale" icon and the dimensions tooltip, 1
        // the "Move" icon and the offset tooltip. A change of order in one array must be made in
        // the others.
        for (std::size_t i = 0; i < m_buttonIds.size(); ++i)
        {
            const VQStd::string icon = VQStd::string(":/stylesheet/img/UI20/toolbar/") + icons[i] + ".svg";
            ViewportUiRequestBus::EventResult(m_buttonIds[i], DefaultViewportId, &ViewportUiRequests::CreateClusterButton, m_clusterId, icon);
            ViewportUiRequestBus::Event(
                DefaultViewportId, &ViewportUiRequests::SetClusterButtonTooltip, m_clusterId, m_buttonIds[i], VQStd::string(tooltips[i]));
        }
        m_modeSelectionHandler.Disconnect();
        // Kept in a member, not a local, so that the handler lives on after this function returns.
        m_modeSelectionHandler = VQ::EventHandler<ViewportUi::ButtonId>(
            [this](ViewportUi::ButtonId buttonId)
            {
                // Ids are compared at the time of the click, and one that matches neither button
                // is ignored. A click on the button of the current sub-mode still goes through and
                // rebuilds its edit.
                if (buttonId == m_buttonIds[Index(SubMode::Dimensions)])
                {
                    SetShapeSubMode(SubMode::Dimensions);
                }
                else if (buttonId == m_buttonIds[Index(SubMode::TranslationOffset)])
                {
                    SetShapeSubMode(SubMode::TranslationOffset);
                }
            });
        ViewportUiRequestBus::Event(DefaultViewportId, &ViewportUiRequests::RegisterClusterEventHandler, m_clusterId, m_modeSelectionHandler);
    }

    bool BaseShapeComponentMode::HandleMouseInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        // The wheel's direction is not looked at, since with two sub-modes either way leads to the
        // other one. Any other event, a wheel turn without Ctrl included, returns false.
        if (m_allowTranslationOffset && mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::Wheel &&
            mouseInteraction.m_mouseInteraction.m_keyboardModifiers.Ctrl())
        {
            SetShapeSubMode(m_subMode == SubMode::Dimensions ? SubMode::TranslationOffset : SubMode::Dimensions);
            return true;
        }
        return false;
    }

    void BaseShapeComponentMode::Refresh()
    {
        // Only the current edit is updated; the other one is torn down and gets set up again at
        // the next switch.
        m_subModes[Index(m_subMode)]->UpdateManipulators();
    }

    BaseShapeComponentMode::SubMode BaseShapeComponentMode::GetShapeSubMode() const
    {
        return m_subMode;
    }

    void BaseShapeComponentMode::SetShapeSubMode(SubMode mode)
    {
        // A cast can produce other values, which would index past the two entries below.
        if (mode != SubMode::Dimensions && mode != SubMode::TranslationOffset)
        {
            VQ_Assert(false, "Submode not found:%d", static_cast<int>(mode));
            return;
        }
        // The sub-mode actions reach every shape mode in force, also one whose shape has no offset to edit.
        if (mode == SubMode::TranslationOffset && !m_allowTranslationOffset)
        {
            return;
        }
        // Must run while m_subMode still names the old edit. Going from dimensions to offset tears
        // down entry 0, then sets up entry 1. Asking for the current sub-mode takes the same path
        // and rebuilds its manipulators.
        m_subModes[Index(m_subMode)]->Teardown();
        m_subMode = mode;
        BaseShapeViewportEdit& edit = *m_subModes[Index(m_subMode)];
        edit.Setup(GetMainManipulatorManagerId());
        edit.AddEntityComponentIdPair(m_shapeEntityComponentIdPair);
        // Done here and not in the click handler, so the highlight also follows a switch made by
        // key or wheel.
        ViewportUiRequestBus::Event(DefaultViewportId, &ViewportUiRequests::ClearClusterActiveButton, m_clusterId);
        ViewportUiRequestBus::Event(DefaultViewportId, &ViewportUiRequests::SetClusterActiveButton, m_clusterId, m_buttonIds[Index(m_subMode)]);
    }

    void BaseShapeComponentMode::ResetShapeSubMode()
    {
        BaseShapeViewportEdit& edit = *m_subModes[Index(m_subMode)];
        // The edit wraps the reset in an undo batch itself. The manipulators are updated
        // afterwards so that they are placed from the values the reset left.
        edit.ResetValues();
        edit.UpdateManipulators();
    }

    VQStd::vector<ActionOverride> BaseShapeComponentMode::PopulateActionsImpl()
    {
        // With a single sub-mode there is nothing to switch to, and no override is offered at all,
        // not even the reset.
        if (!m_allowTranslationOffset)
        {
            return {};
        }
        // Fills in what the three overrides have in common. The callbacks passed in capture this
        // object and must not be called after it is destroyed.
        const auto make = [this](VQ::u32 uri, Qt::Key key, const char* title, const char* tip, VQStd::function<void()> callback)
        {
            ActionOverride action;
            action.m_uri = VQ::Crc32(uri);
            action.m_keySequence = QKeySequence(key);
            action.m_title = QString(title);
            action.m_tip = QString(tip);
            action.m_callback = std::move(callback);
            action.m_entityComponentIdPair = m_shapeEntityComponentIdPair;
            return action;
        };
        return {
            make(0xB425EF09, Qt::Key_1, "Set Dimensions Mode", "Set dimensions mode", [this]() { SetShapeSubMode(SubMode::Dimensions); }),
            make(0xBEEE847B, Qt::Key_2, "Set Translation Offset Mode", "Set translation offset mode",
                [this]() { SetShapeSubMode(SubMode::TranslationOffset); }),
            make(0x08B7EC55, Qt::Key_R, "Reset Current Mode", "Reset current mode", [this]() { ResetShapeSubMode(); }),
        };
    }

    void BaseShapeComponentMode::RegisterActions(const char* modeName)
    {
        VQStd::string category = VQStd::string(modeName) + " Component Mode";
        if (!category.empty())
        {
            // Turns "box Component Mode" into "Box Component Mode"; the action ids keep the name
            // as given. The cast is needed because toupper is undefined for negative char values.
            category[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(category[0])));
        }
        auto* actionManager = VQ::Interface<ActionManagerInterface>::Get();
        if (!actionManager)
        {
            VQ_Assert(false, "BaseShapeComponentMode - could not get ActionManagerInterface on RegisterActions.");
            return;
        }
        // Both managers are fetched before the first registration, so a missing one leaves no
        // action registered without its hot key.
        auto* hotKeyManager = VQ::Interface<HotKeyManagerInterface>::Get();
        if (!hotKeyManager)
        {
            VQ_Assert(false, "BaseShapeComponentMode - could not get HotKeyManagerInterface on RegisterActions.");
            return;
        }
        for (const ShapeAction& shapeAction : ShapeActions())
        {
            const VQStd::string actionId = ActionId(modeName, shapeAction.m_action);
            ActionProperties properties;
            properties.m_name = shapeAction.m_title;
            properties.m_description = shapeAction.m_title;
            properties.m_category = category;
            const auto& apply = shapeAction.m_apply;
            // The lambda holds its own copy of the function, although apply is a reference. The
            // active components are looked up when the action fires, not at registration.
            actionManager->RegisterAction(VqToolsFramework::EditorIdentifiers::MainWindowActionContext, actionId, properties, [apply]() { ForEachActiveComponent(apply); });
            hotKeyManager->SetActionHotKey(actionId, shapeAction.m_hotKey);
        }
    }

    void BaseShapeComponentMode::BindActionsToModes(const char* modeName, const char* modeIdentifier)
    {
        auto* actionManager = VQ::Interface<ActionManagerInterface>::Get();
        if (!actionManager)
        {
            VQ_Assert(false, "BaseShapeComponentMode - could not get ActionManagerInterface on BindActionsToModes.");
            return;
        }
        // modeIdentifier names the action context mode, while modeName only forms the action ids;
        // the two need not be equal.
        const VQStd::string mode = VQStd::string("zeno.context.mode.") + modeIdentifier;
        for (const ShapeAction& shapeAction : ShapeActions())
        {
            actionManager->AssignModeToAction(mode, ActionId(modeName, shapeAction.m_action));
        }
    }

    void BaseShapeComponentMode::BindActionsToMenus(const char* modeName)
    {
        auto* menuManager = VQ::Interface<MenuManagerInterface>::Get();
        if (!menuManager)
        {
            VQ_Assert(false, "BaseShapeComponentMode - could not get MenuManagerInterface on BindActionsToMenus.");
            return;
        }
        // The entries get 6000, 6001 and 6002 in table order: dimensions, offset, reset.
        int sortKey = 6000;
        for (const ShapeAction& shapeAction : ShapeActions())
        {
            menuManager->AddActionToMenu(VqToolsFramework::EditorIdentifiers::EditMenu, ActionId(modeName, shapeAction.m_action), sortKey++);
        }
    }
} // namespace VqToolsFramework
