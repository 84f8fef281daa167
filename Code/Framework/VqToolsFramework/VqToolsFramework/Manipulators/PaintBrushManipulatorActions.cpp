/*
 * One table of paintbrush commands feeds every route to them: registered actions with hotkeys, the
 * Edit menu, component modes, and a list of key overrides. The registering and binding methods
 * each fetch their manager, give up if it is absent, and walk the table. The menu and mode passes
 * refer to an action only by the identifier that RegisterActions registers it under.
 * PopulateActionsImpl reads the same rows but builds Qt key sequences from them, and gives a
 * single Escape entry instead while a pick helper exists.
 */
#include <VqToolsFramework/Manipulators/PaintBrushManipulator.h>

#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/ActionManager/EditorActionIdentifiers.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManagerInterface.h>
#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

// The decrease command passes this amount negated, so one setting serves both directions and a
// negative value would swap the two commands.
VQ_CVAR(float, ed_paintBrushSizeAdjustAmount, 0.25f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The amount to increase / decrease the paintbrush size in meters.");
// Counted in percentage points, not as a fraction: the default hands 5.0 to AdjustHardnessPercent
// for an increase and -5.0 for a decrease.
VQ_CVAR(float, ed_paintBrushHardnessPercentAdjustAmount, 5.0f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The amount to increase / decrease the paintbrush hardness in percent (0 - 100).");

namespace VqToolsFramework
{
    namespace
    {
        // One row per command. The strings are literals, so the row owns nothing and the pointers
        // stay valid for the whole run.
        struct PaintBrushAction
        {
            const char* m_identifier;
            const char* m_name;
            const char* m_description;
            // The same key is given twice, as text here for the hotkey manager and as a Qt key in
            // m_overrideKey for the overrides. Change both together, or the two routes will answer
            // to different keys.
            const char* m_hotKey;
            // Passed to the menu manager with the action. The rows are ten apart, which leaves
            // numbers free for a command in between.
            int m_sortKey;
            VQ::u32 m_overrideUri;
            Qt::Key m_overrideKey;
            // A plain function pointer, so a handler can't capture anything; the console variables
            // are globals and need no capture.
            void (*m_handler)();
        };

        // The amounts are read at every press, so that a console change takes effect on the next one.
        const PaintBrushAction PaintBrushActions[] = {
            { "zeno.action.paintBrushManipulator.increaseSize", "Increase Size", "Increases size of paintbrush", "]", 6000, 0x536b075f,
                Qt::Key_BracketRight, []() { PaintBrushManipulator::AdjustSize(ed_paintBrushSizeAdjustAmount); } },
            { "zeno.action.paintBrushManipulator.decreaseSize", "Decrease Size", "Decreases size of paintbrush", "[", 6010, 0x65d5c32f,
                Qt::Key_BracketLeft, []() { PaintBrushManipulator::AdjustSize(-ed_paintBrushSizeAdjustAmount); } },
            { "zeno.action.paintBrushManipulator.increaseHardness", "Increase Hardness Percent", "Increases paintbrush hardness", "}", 6020,
                0xa70f7078, Qt::Key_BraceRight,
                []() { PaintBrushManipulator::AdjustHardnessPercent(ed_paintBrushHardnessPercentAdjustAmount); } },
            { "zeno.action.paintBrushManipulator.decreaseHardness", "Decrease Hardness Percent", "Decreases paintbrush hardness", "{", 6030,
                0x5f21acac, Qt::Key_BraceLeft,
                []() { PaintBrushManipulator::AdjustHardnessPercent(-ed_paintBrushHardnessPercentAdjustAmount); } },
        };
    } // namespace

    void PaintBrushManipulator::RegisterActions()
    {
        auto* actionManager = VQ::Interface<ActionManagerInterface>::Get();
        VQ_Assert(actionManager, "PaintBrushManipulator - could not get ActionManagerInterface on RegisterActions.");
        if (!actionManager)
        {
            return;
        }
        // Both managers are fetched before the loop, so a missing hotkey manager means no action
        // is registered at all, instead of actions without keys.
        auto* hotKeyManager = VQ::Interface<HotKeyManagerInterface>::Get();
        VQ_Assert(hotKeyManager, "PaintBrushManipulator - could not get HotKeyManagerInterface on RegisterActions.");
        if (!hotKeyManager)
        {
            return;
        }
        for (const PaintBrushAction& action : PaintBrushActions)
        {
            ActionProperties properties;
            properties.m_name = action.m_name;
            properties.m_description = action.m_description;
            properties.m_category = "PaintBrush Manipulator";
            actionManager->RegisterAction(VqToolsFramework::EditorIdentifiers::MainWindowActionContext, action.m_identifier, properties, action.m_handler);
            // The hotkey names the action by identifier, so it is set after the action has been
            // registered.
            hotKeyManager->SetActionHotKey(action.m_identifier, action.m_hotKey);
        }
    }

    void PaintBrushManipulator::BindActionsToMenus()
    {
        auto* menuManager = VQ::Interface<MenuManagerInterface>::Get();
        VQ_Assert(menuManager, "PaintBrushManipulator - could not get MenuManagerInterface on BindActionsToMenus.");
        if (!menuManager)
        {
            return;
        }
        for (const PaintBrushAction& action : PaintBrushActions)
        {
            menuManager->AddActionToMenu(VqToolsFramework::EditorIdentifiers::EditMenu, action.m_identifier, action.m_sortKey);
        }
    }

    void PaintBrushManipulator::BindActionsToMode(VQ::Uuid componentModeTypeId)
    {
        auto* actionManager = VQ::Interface<ActionManagerInterface>::Get();
        VQ_Assert(actionManager, "PaintBrushManipulator - could not get ActionManagerInterface on BindActionsToMode.");
        if (!actionManager)
        {
            return;
        }
        // Starts as null so that a broadcast nobody answers is caught by the check below.
        VQ::SerializeContext* serializeContext = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        const VQ::SerializeContext::ClassData* classData = serializeContext ? serializeContext->FindClassData(componentModeTypeId) : nullptr;
        // Unlike a missing manager, a type that the serialize context doesn't know is passed over
        // without an assert, and no mode is assigned.
        if (!classData)
        {
            return;
        }
        // The mode is named after the class name in the serialize context: a class named Foo gives
        // zeno.context.mode.Foo. Changing that name changes the mode the actions are assigned to.
        const VQStd::string modeIdentifier = VQStd::string("zeno.context.mode.") + classData->m_name;
        for (const PaintBrushAction& action : PaintBrushActions)
        {
            actionManager->AssignModeToAction(modeIdentifier, action.m_identifier);
        }
    }

    VQStd::vector<ActionOverride> PaintBrushManipulator::PopulateActionsImpl()
    {
        // During entity picking the brush commands are left out, and Escape is the one override
        // returned.
        if (m_pickHelper)
        {
            ActionOverride stopPicking;
            stopPicking.m_uri = VQ::Crc32(0xad9f4da7u);
            stopPicking.m_keySequence = QKeySequence(Qt::Key_Escape);
            stopPicking.m_title = QStringLiteral("Stop Entity Pick Mode");
            stopPicking.m_tip = QStringLiteral("Exit out of the entity pick mode");
            // Captures nothing and goes through the bus, so the callback doesn't depend on this
            // manipulator still existing when it runs.
            stopPicking.m_callback = []() { EditorPickModeRequestBus::Broadcast(&EditorPickModeRequests::StopEntityPickMode); };
            stopPicking.m_entityComponentIdPair = m_owner;
            return { stopPicking };
        }
        VQStd::vector<ActionOverride> overrides;
        for (const PaintBrushAction& action : PaintBrushActions)
        {
            ActionOverride actionOverride;
            actionOverride.m_uri = VQ::Crc32(action.m_overrideUri);
            actionOverride.m_keySequence = QKeySequence(action.m_overrideKey);
            actionOverride.m_title = QString::fromUtf8(action.m_name);
            actionOverride.m_tip = QString::fromUtf8(action.m_description);
            actionOverride.m_callback = action.m_handler;
            // Each override carries the owner's entity and component pair, as the Escape entry
            // does.
            actionOverride.m_entityComponentIdPair = m_owner;
            overrides.push_back(actionOverride);
        }
        return overrides;
    }
} // namespace VqToolsFramework
