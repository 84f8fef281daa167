/*
 * Gives viewport-selection code scripted answers in place of a running editor. A call travels from
 * the code under test through a bus or an interface to one of the handlers here, which answers
 * from its public fields at that moment, so a changed field takes effect on the next call. The
 * viewport handlers and the mouse event share one viewport id, which is how their calls find each
 * other. Several handlers also append text to a log or count calls, so that a test can check order
 * as well as results. A handler must exist before the code that asks it and stay alive until that
 * code is done.
 */
#pragma once
// A small editor world for viewport-selection tests: the editor entity
// context, focus-mode and container services, a viewport that reports which
// entities it shows, and entities that answer their editor information, icon
// and transform from plain fields. Each of them connects on construction and
// disconnects on destruction; tests change the fields and raise the buses.

#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/FocusMode/FocusModeInterface.h>
#include <VqToolsFramework/ToolsComponents/EditorEntityIconComponentBus.h>
#include <VqToolsFramework/Viewport/EditorViewportIconDisplayInterface.h>
#include <VqToolsFramework/Viewport/ViewportMessages.h>
#include <VqToolsFramework/ViewportSelection/EditorComponentSelectionRequestBus.h>

#include <ToolsComponents/RecordingToolsApplication.h>
#include <Component/TransformStandIn.h>

#include <Common/RecordingDebugDisplay.h>

#include <VqFramework/Entity/EntityDebugDisplayBus.h>
#include <VqFramework/Viewport/ViewportScreen.h>

#include <VqCore/Component/TransformBus.h>
#include <VqCore/Interface/Interface.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include <functional>
#include <memory>
#include <set>

namespace ViewportSelectionTest
{
    // The answer of GetEditorEntityContextId while no override is set; code compared against the
    // editor context has to use this same value.
    inline const VQ::Uuid ContextId = VQ::Uuid::CreateString("{5E1EC7ED-0000-4000-8000-00000000C0DE}");
    // The address on which Viewport, IconViewport and, by default, ViewportCamera listen, and the
    // id PickRayEvent writes into its events. If these differed, a query made for an event's
    // viewport would not reach the handlers.
    inline constexpr int ViewportId = 7;

    //! The editor entity context, focus mode and containers.
    class WorldServices
        : public VqToolsFramework::EditorEntityContextRequestBus::Handler
        , public VqToolsFramework::FocusModeInterface
        , public VqToolsFramework::ContainerEntityInterface
    {
    public:
        // Passing false connects the context bus alone and leaves both interface slots free, so a
        // test can register its own focus or container service. The choice is kept in m_registered
        // because the destructor must unregister exactly what was registered here.
        explicit WorldServices(bool registerFocusAndContainers = true)
            : m_registered(registerFocusAndContainers)
        {
            VqToolsFramework::EditorEntityContextRequestBus::Handler::BusConnect();
            if (m_registered)
            {
                VQ::Interface<VqToolsFramework::FocusModeInterface>::Register(this);
                VQ::Interface<VqToolsFramework::ContainerEntityInterface>::Register(this);
            }
        }
        ~WorldServices() override
        {
            if (m_registered)
            {
                // Taken down in the reverse order of the constructor, and before the members go,
                // so neither interface can hand out a half-destroyed object.
                VQ::Interface<VqToolsFramework::ContainerEntityInterface>::Unregister(this);
                VQ::Interface<VqToolsFramework::FocusModeInterface>::Unregister(this);
            }
            VqToolsFramework::EditorEntityContextRequestBus::Handler::BusDisconnect();
        }

        // A null override means "not overridden", so this can answer with a different context but
        // never with a null one.
        VqFramework::EntityContextId GetEditorEntityContextId() override { return m_contextIdOverride.IsNull() ? ContextId : m_contextIdOverride; }
        // The sets list exceptions: an id nobody added counts as an editor entity, and likewise as
        // in focus and not under a closed container. Ids are keyed by their 64-bit value.
        bool IsEditorEntity(VQ::EntityId entityId) override { return !m_notEditor.count(VQ::u64(entityId)); }

        // Focus mode: everything is in focus but the listed entities.
        void SetFocusRoot(VQ::EntityId) override {}
        void ClearFocusRoot(VqFramework::EntityContextId) override {}
        VQ::EntityId GetFocusRoot(VqFramework::EntityContextId) override { return {}; }
        // The interface wants a reference, so the list has to be a member that outlives the call;
        // a local vector would dangle.
        const VQStd::vector<VQ::EntityId>& GetFocusedEntities(VqFramework::EntityContextId) override { return m_none; }
        bool IsInFocusSubTree(VQ::EntityId entityId) const override { return !m_outOfFocus.count(VQ::u64(entityId)); }
        bool IsFocusRoot(VQ::EntityId) const override { return false; }

        // Containers: the listed entities lie under a closed container; the listed containers stand in for a click on their content.
        VqToolsFramework::ContainerEntityOperationResult RegisterEntityAsContainer(VQ::EntityId) override { return VqToolsFramework::ContainerEntityOperationResult::Success(); }
        VqToolsFramework::ContainerEntityOperationResult UnregisterEntityAsContainer(VQ::EntityId) override { return VqToolsFramework::ContainerEntityOperationResult::Success(); }
        bool IsContainer(VQ::EntityId) const override { return false; }
        VqToolsFramework::ContainerEntityOperationResult SetContainerOpen(VQ::EntityId, bool) override { return VqToolsFramework::ContainerEntityOperationResult::Success(); }
        // Answers true even for a container whose content is listed in m_underClosed. Closed
        // containers are expressed through m_underClosed and m_containerOf, not through this call.
        bool IsContainerOpen(VQ::EntityId) const override { return true; }
        VQ::EntityId FindHighestSelectableEntity(VQ::EntityId entityId) const override
        {
            // One lookup, not a walk up the hierarchy: with 3 mapped to 2 and 2 mapped to 1,
            // asking for 3 gives 2. For nested containers, map the entity straight to the
            // outermost one. An entity without an entry is returned unchanged.
            const auto found = m_containerOf.find(VQ::u64(entityId));
            return found == m_containerOf.end() ? entityId : VQ::EntityId(found->second);
        }
        void RefreshAllContainerEntities(VQ::Uuid) const override {}
        VqToolsFramework::ContainerEntityOperationResult Clear(VQ::Uuid) override { return VqToolsFramework::ContainerEntityOperationResult::Success(); }
        // Independent of m_containerOf. An entity that should both count as hidden in a closed
        // container and redirect a click to that container needs an entry in each.
        bool IsUnderClosedContainerEntity(VQ::EntityId entityId) const override { return m_underClosed.count(VQ::u64(entityId)) != 0; }

        VQ::Uuid m_contextIdOverride = VQ::Uuid::CreateNull();
        std::set<VQ::u64> m_notEditor;
        std::set<VQ::u64> m_outOfFocus;
        std::set<VQ::u64> m_underClosed;
        // Key is the entity asked about, value is the container returned for it.
        std::map<VQ::u64, VQ::u64> m_containerOf;
        VQStd::vector<VQ::EntityId> m_none;

    private:
        bool m_registered;
    };

    //! The tools application, answering selection from its list.
    class Tools : public VqTest::RecordingToolsApplication
    {
    public:
        // Reads the list on each call, so selection changes made by a test or by the code under
        // test are seen at once.
        bool IsSelected(VQ::EntityId entityId) override
        {
            return std::find(m_selected.begin(), m_selected.end(), entityId) != m_selected.end();
        }
        // Only logs the request and stores no highlight state. Highlighting entity 5 adds
        // "highlight 5", and clearing it adds "unhighlight 5".
        void SetEntityHighlightState(VQ::EntityId entityId, bool highlighted) override
        {
            const std::string entry = (highlighted ? "highlight " : "unhighlight ") + std::to_string(VQ::u64(entityId));
            m_log.push_back(entry);
            if (m_onHighlight)
            {
                // Called after the entry is in the log, so the callback finds its own change as
                // the last line. It gets the local string rather than the log's element, which
                // could move if the callback caused further entries.
                m_onHighlight(entry);
            }
        }
        //! Runs inside each highlight change, with its log entry.
        std::function<void(const std::string&)> m_onHighlight;
    };

    //! A viewport that shows the listed entities, in the listed order.
    class Viewport : public VqToolsFramework::ViewportInteraction::EditorEntityViewportInteractionRequestBus::Handler
    {
    public:
        Viewport() { BusConnect(ViewportId); }
        ~Viewport() override { BusDisconnect(); }
        void FindVisibleEntities(VQStd::vector<VQ::EntityId>& visibleEntities) override
        {
            ++m_queries;
            // Appends without clearing, so what the caller already had in the vector stays in
            // front, and duplicates in m_shown are passed on as they are.
            visibleEntities.insert(visibleEntities.end(), m_shown.begin(), m_shown.end());
            if (m_onFind)
            {
                // The answer has already been copied out, so a callback that edits m_shown affects
                // the next query, not this one.
                m_onFind();
            }
        }

        VQStd::vector<VQ::EntityId> m_shown;
        int m_queries = 0;
        //! Runs inside each query, after the answer is given.
        std::function<void()> m_onFind;
    };

    //! One editor entity: its visibility, lock and icon are fields; its transform is m_transform.
    class Entity
        : public VqToolsFramework::EditorEntityInfoRequestBus::Handler
        , public VqToolsFramework::EditorEntityIconComponentRequestBus::Handler
    {
    public:
        explicit Entity(VQ::u64 id)
            : m_id(id)
            , m_transform(VQ::EntityId(id))
        {
            // Connecting in the body, after the members are initialised, means that a query
            // arriving right away already reads the default field values.
            VqToolsFramework::EditorEntityInfoRequestBus::Handler::BusConnect(m_id);
            VqToolsFramework::EditorEntityIconComponentRequestBus::Handler::BusConnect(m_id);
        }
        ~Entity() override
        {
            VqToolsFramework::EditorEntityInfoRequestBus::Handler::BusDisconnect();
            VqToolsFramework::EditorEntityIconComponentRequestBus::Handler::BusDisconnect();
        }

        // Entities are flat here: none reports children, so code that walks down a hierarchy stops
        // at the entity itself.
        VqToolsFramework::EntityIdList GetChildren() override { return {}; }
        bool IsVisible() override { return m_visible; }
        bool IsLocked() override { return m_locked; }

        void SetEntityIconAsset(const VQ::Data::AssetId&) override {}
        VQ::Data::AssetId GetEntityIconAssetId() override { return {}; }
        VQStd::string GetEntityIconPath() override { return {}; }
        VQ::s32 GetEntityIconTextureId() override { return m_iconTextureId; }
        bool IsEntityIconHiddenInViewport() override { return m_iconHidden; }

        VQ::EntityId m_id;
        bool m_visible = true;
        bool m_locked = false;
        bool m_iconHidden = false;
        VQ::s32 m_iconTextureId = 0;
        VqTest::TransformStandIn m_transform;
    };

    //! One selectable component of an entity: its bounds, whether it takes rays and where a ray hits it.
    class SelectableComponent : public VqToolsFramework::EditorComponentSelectionRequestsBus::Handler
    {
    public:
        SelectableComponent(VQ::EntityId entityId, VQ::Aabb bounds, bool supportsRays, bool hit, float hitDistance)
            : m_bounds(bounds), m_supportsRays(supportsRays), m_hit(hit), m_hitDistance(hitDistance)
        {
            BusConnect(entityId);
        }
        ~SelectableComponent() override { BusDisconnect(); }
        VQ::Aabb GetEditorSelectionBoundsViewport(const VqFramework::ViewportInfo&) override { return m_bounds; }
        // The ray is ignored and the outcome is fixed by the constructor's values. The distance is
        // written on a miss too, so callers have to go by the return value. The hit is reported
        // even when m_supportsRays is false, since honouring that flag is left to the caller.
        bool EditorSelectionIntersectRayViewport(const VqFramework::ViewportInfo& info, const VQ::Vector3&, const VQ::Vector3&, float& distance) override
        {
            m_askedViewport = info.m_viewportId;
            distance = m_hitDistance;
            return m_hit;
        }
        bool SupportsRayIntersection() override { return m_supportsRays; }

        VQ::Aabb m_bounds;
        bool m_supportsRays;
        bool m_hit;
        float m_hitDistance;
        // Stays -1 until the first ray test, then holds the viewport id of the latest one.
        int m_askedViewport = -1;
    };

    //! A viewport host answering its camera.
    class ViewportCamera : public VqToolsFramework::ViewportInteraction::ViewportInteractionRequestBus::Handler
    {
    public:
        explicit ViewportCamera(int viewportId = ViewportId) { BusConnect(viewportId); }
        ~ViewportCamera() override { BusDisconnect(); }
        //! The ray from the camera through the point's place on the near plane; none in a viewport without a size.
        VqToolsFramework::ViewportInteraction::ProjectedViewportRay ViewportScreenToWorldRay(const VqFramework::ScreenPoint& point) override
        {
            // One zero dimension is enough: a viewport of 800 by 0 returns an empty ray and the
            // projection is not attempted.
            if (m_camera.m_viewportSize.m_width == 0 || m_camera.m_viewportSize.m_height == 0)
            {
                return {};
            }
            const VQ::Vector3 nearPoint = VqFramework::ScreenToWorld(point, m_camera);
            // The ray starts on the near plane, not at the camera. With the camera at the origin
            // and a near point of (0, 0.1, 0), the origin is (0, 0.1, 0) and the direction (0, 1,
            // 0). Distances measured along it therefore leave out the stretch from camera to near
            // plane.
            return { nearPoint, (nearPoint - m_camera.m_position).GetNormalized() };
        }
        VqFramework::CameraState GetCameraState() override { return m_camera; }

        VqFramework::CameraState m_camera;
    };

    //! The shared recording display, read back as short lines ("begin", "color r g b a", "quad2d x0 y0 x1 y1 depth", ...).
    class RecordingDisplay : public UnitTest::RecordingDebugDisplay
    {
    public:
        // Rebuilds the lines from the recorded calls each time and clears nothing, so it can be
        // read repeatedly. A call missing from the table of short names keeps its full name.
        std::vector<std::string> Log() const
        {
            static const std::map<std::string, std::string> shortNames = { { "BeginDrawGroup", "begin" }, { "EndDrawGroup", "end" },
                { "SetLineWidth", "width" }, { "SetColor", "color" }, { "DrawWireQuad2d", "quad2d" }, { "DrawWireCircle2d", "circle2d" },
                { "Draw2dTextLabel", "text" }, { "DrawWireBox", "box" } };
            std::vector<std::string> lines;
            for (const Call& call : Calls())
            {
                const auto shortName = shortNames.find(call.m_name);
                std::string line = shortName == shortNames.end() ? call.m_name : shortName->second;
                const bool textLabel = call.m_name == "Draw2dTextLabel";
                // A text label's first three values are printed as numbers; its fourth is a flag
                // that becomes the word "centred". Values 10, 20, 1.5, 1 with the text A give
                // "text 10 20 1.5 A centred".
                const size_t numbers = textLabel ? 3 : call.m_values.size();
                for (size_t i = 0; i < numbers; ++i)
                {
                    line += " " + Text(call.m_values[i]);
                }
                if (textLabel)
                {
                    line += " " + call.m_text + (call.m_values[3] != 0.0f ? " centred" : "");
                }
                lines.push_back(line);
            }
            return lines;
        }

        static std::string Text(float value)
        {
            char buffer[32];
            // %g keeps six significant digits and drops trailing zeros: 1.0 becomes "1", 0.5 stays
            // "0.5" and a million becomes "1e+06". Expected strings in tests must follow this
            // form.
            std::snprintf(buffer, sizeof buffer, "%g", value);
            return buffer;
        }
    };

    //! The viewport's settings and its icon drawing.
    class IconViewport
        : public VqToolsFramework::ViewportInteraction::ViewportSettingsRequestBus::Handler
        , public VqToolsFramework::EditorViewportIconDisplayInterface
        , public VqFramework::EntityDebugDisplayEventBus::MultiHandler
    {
    public:
        IconViewport()
        {
            VqToolsFramework::ViewportInteraction::ViewportSettingsRequestBus::Handler::BusConnect(ViewportId);
            VQ::Interface<VqToolsFramework::EditorViewportIconDisplayInterface>::Register(this);
            // Helper drawing is heard for entities 1, 2 and 3 only; drawing entity 4 leaves no
            // "helper" line in the log.
            for (VQ::u64 id : { 1, 2, 3 })
            {
                VqFramework::EntityDebugDisplayEventBus::MultiHandler::BusConnect(VQ::EntityId(id));
            }
        }
        ~IconViewport() override
        {
            // Without an id, this leaves all the addresses joined in the constructor's loop.
            VqFramework::EntityDebugDisplayEventBus::MultiHandler::BusDisconnect();
            VQ::Interface<VqToolsFramework::EditorViewportIconDisplayInterface>::Unregister(this);
            VqToolsFramework::ViewportInteraction::ViewportSettingsRequestBus::Handler::BusDisconnect();
        }
        bool GridSnappingEnabled() const override { return false; }
        float GridSize() const override { return 1.0f; }
        bool ShowGrid() const override { return false; }
        bool AngleSnappingEnabled() const override { return false; }
        float AngleStep() const override { return 1.0f; }
        float ManipulatorLineBoundWidth() const override { return 0.1f; }
        float ManipulatorCircleBoundWidth() const override { return 0.1f; }
        bool IconsVisible() const override { return m_icons; }
        bool HelpersVisible() const override { return m_helpers; }
        bool OnlyShowHelpersForSelectedEntities() const override { return m_onlySelected; }

        // All paths share one icon id, so the log cannot show which path was asked for.
        IconId GetIconIdForPath(VQStd::string_view) override { return 1; }
        void DrawIcon(const DrawParameters& parameters) override
        {
            // An alpha below 1 is what gets logged as highlighted, and only the width of the size
            // is noted: icon 1 at width 32 with alpha 0.5 gives "icon 1 size 32 highlighted".
            m_log.push_back("icon " + std::to_string(parameters.m_icon) + " size " + RecordingDisplay::Text(parameters.m_size.GetX()) +
                (parameters.m_color.GetA() < 1.0f ? " highlighted" : ""));
        }
        void FinishedDrawingIcons() override { m_log.push_back("icons done"); }
        void DisplayEntityViewport(const VqFramework::ViewportInfo&, VqFramework::DebugDisplayRequests&) override
        {
            // The current bus id exists only while the bus is dispatching, so this has to be
            // reached through the event bus and not called directly. Sharing m_log with the icon
            // calls lets a test check the order of helpers and icons.
            m_log.push_back("helper " + std::to_string(VQ::u64(*VqFramework::EntityDebugDisplayEventBus::GetCurrentBusId())));
        }

        bool m_icons = true;
        bool m_helpers = true;
        // Only reported to the caller. DisplayEntityViewport logs whatever it is sent, so
        // filtering by selection is up to the code under test.
        bool m_onlySelected = false;
        std::vector<std::string> m_log;
    };

    //! A mouse event in the test viewport whose pick ray runs from (0, -5, 0) along +Y.
    inline VqToolsFramework::ViewportInteraction::MouseInteractionEvent PickRayEvent(
        VqToolsFramework::ViewportInteraction::MouseEvent kind, VQ::u32 buttons = 1)
    {
        VqToolsFramework::ViewportInteraction::MouseInteractionEvent event;
        event.m_mouseEvent = kind;
        event.m_mouseInteraction.m_mouseButtons.m_mouseButtons = buttons;
        event.m_mouseInteraction.m_interactionId.m_viewportId = ViewportId;
        event.m_mouseInteraction.m_mousePick.m_rayOrigin = VQ::Vector3(0.0f, -5.0f, 0.0f);
        // Unit length, so a hit distance is also a world distance: a surface at y = -1 is met at
        // distance 4.
        event.m_mouseInteraction.m_mousePick.m_rayDirection = VQ::Vector3(0.0f, 1.0f, 0.0f);
        return event;
    }

    inline VQStd::vector<VQ::EntityId> Ids(std::initializer_list<VQ::u64> ids)
    {
        // Keeps the given order and any duplicates, which matters where the result is compared
        // with an ordered list or assigned to Viewport::m_shown.
        VQStd::vector<VQ::EntityId> result;
        for (VQ::u64 id : ids)
        {
            result.push_back(VQ::EntityId(id));
        }
        return result;
    }
} // namespace ViewportSelectionTest
