/*
 * Tests the paint brush settings in layers: the plain settings object, the component that owns the
 * live settings and answers requests for them, the window that edits them, and the viewport
 * buttons that switch the mode. Changes travel from a setter or the window to the settings, which
 * announce them on a notification bus that the window and the buttons follow. The window refreshes
 * through the event loop, so tests process events before looking at its rows. Buses are shared by
 * the whole process, so handlers connect and disconnect with their objects' lifetimes, and a
 * component left active would answer in a later test.
 */
#include <VqToolsFramework/PaintBrush/GlobalPaintBrushSettingsSystemComponent.h>
#include <VqToolsFramework/PaintBrush/GlobalPaintBrushSettingsWindow.h>
#include <VqToolsFramework/PaintBrush/PaintBrushSubModeCluster.h>
#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/ViewPaneSettings.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyManagerComponent.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>

#include "ComponentMode/ViewportUiRecorder.h"

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Support/LifecycleMatrix.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <VqFramework/DocumentPropertyEditor/PropertyEditorSystem.h>

#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using Strings = std::vector<std::string>;

    //! Records the settings' announcements in order.
    struct SettingsListener : GlobalPaintBrushSettingsNotificationBus::Handler
    {
        SettingsListener() { BusConnect(); }
        // Disconnects while the log is still alive, so no announcement can reach a half-destroyed
        // listener.
        ~SettingsListener() override { BusDisconnect(); }
        void OnVisiblePropertiesChanged() override { m_log.push_back("visible"); }
        // Copies the size and mode out of the announced settings, so a test can tell that the
        // announcement already carried the new values.
        void OnSettingsChanged(const GlobalPaintBrushSettings& settings) override
        {
            m_log.push_back("settings");
            m_lastSize = settings.GetSize();
            m_lastMode = settings.GetBrushMode();
        }
        // Logs the number of the mode: Eyedropper appears as "mode 1" and Smooth as "mode 2".
        void OnPaintBrushModeChanged(PaintBrushMode mode) override { m_log.push_back("mode " + std::to_string(int(mode))); }
        Strings m_log;
        float m_lastSize = 0.0f;
        PaintBrushMode m_lastMode = PaintBrushMode::Paintbrush;
    };

    TEST(GlobalPaintBrushSettings, TheBrushAndColourModesDecideWhichFieldsShow)
    {
        struct Case
        {
            PaintBrushMode brush;
            PaintBrushColorMode color;
            // size, color, intensity, opacity, hardness, flow, distance, smoothing radius, blend, smooth
            std::vector<bool> visible;
        };
        using B = PaintBrushMode;
        using C = PaintBrushColorMode;
        // Monochrome shows intensity and full colour shows the colour field, never both; Smooth
        // shows neither. The eyedropper keeps just that one field and opacity, and the last two
        // smoothing columns differ from each other by nothing: both appear for Smooth alone.
        const Case kCases[] = {
            { B::Paintbrush, C::Monochrome, { true, false, true, true, true, true, true, false, true, false } },
            { B::Paintbrush, C::FullColor, { true, true, false, true, true, true, true, false, true, false } },
            { B::Eyedropper, C::Monochrome, { false, false, true, true, false, false, false, false, false, false } },
            { B::Eyedropper, C::FullColor, { false, true, false, true, false, false, false, false, false, false } },
            { B::Smooth, C::FullColor, { true, false, false, true, true, true, true, true, true, true } },
        };
        for (const Case& c : kCases)
        {
            GlobalPaintBrushSettings settings;
            settings.SetBrushMode(c.brush);
            settings.SetColorMode(c.color);
            // The order must match the column list in Case, because the two vectors are compared
            // position by position.
            const std::vector<bool> visible = { settings.GetSizeVisibility(), settings.GetColorVisibility(), settings.GetIntensityVisibility(),
                settings.GetOpacityVisibility(), settings.GetHardnessVisibility(), settings.GetFlowVisibility(), settings.GetDistanceVisibility(),
                settings.GetSmoothingRadiusVisibility(), settings.GetBlendModeVisibility(), settings.GetSmoothModeVisibility() };
            EXPECT_EQ(visible, c.visible) << int(c.brush) << " " << int(c.color);
        }
    }

    TEST(GlobalPaintBrushSettings, ChangesAreAnnouncedInOrder)
    {
        SettingsListener listener;
        GlobalPaintBrushSettings settings;
        settings.SetBrushMode(PaintBrushMode::Smooth);
        // Listeners hear the mode first, then that the visible fields changed, then the settings
        // as a whole. Creating the settings announced nothing, or the log would be longer.
        EXPECT_EQ(listener.m_log, (Strings{ "mode 2", "visible", "settings" }));

        listener.m_log.clear();
        // This is the path for an edit that has already written the new value into the object, so
        // it announces without changing anything.
        settings.OnBrushModeChanged();
        EXPECT_EQ(listener.m_log, (Strings{ "mode 2", "visible", "settings" })) << "a mode chosen in the window comes with the settings";

        listener.m_log.clear();
        // New settings have a size of 10, which lies above the new maximum, so the size is pulled
        // down to 5 and the listener receives the clamped value.
        settings.SetSizeRange(2.0f, 5.0f);
        EXPECT_EQ(listener.m_log, (Strings{ "visible", "settings" }));
        EXPECT_FLOAT_EQ(settings.GetSize(), 5.0f);
        EXPECT_FLOAT_EQ(listener.m_lastSize, 5.0f);

        listener.m_log.clear();
        settings.SetColorMode(PaintBrushColorMode::FullColor);
        settings.OnColorModeChanged();
        // The first two entries come from SetColorMode and the third from OnColorModeChanged,
        // which announces the visible fields alone.
        EXPECT_EQ(listener.m_log, (Strings{ "visible", "settings", "visible" }));
    }

    TEST(GlobalPaintBrushSettings, TheColourFieldConvertsBetweenLinearAndGammaEncodedSrgb)
    {
        // The channels take different branches: 0.5 lies on the power curve, 0.002 lies on the
        // straight segment near black, and alpha must pass through unchanged.
        const VQ::Color half(0.5f, 0.5f, 0.002f, 0.25f);
        // The arguments are the source space and then the target, with 0 for linear and 1 for
        // gamma-encoded. For red this is 1.055 * 0.5^(1/2.4) - 0.055, about 0.7354; for blue it is
        // 0.002 * 12.92, about 0.0258.
        const VQ::Color gamma = ConvertPaintBrushColorSpace(half, 0, 1);
        EXPECT_NEAR(gamma.GetR(), 0.7354f, 1e-4f);
        EXPECT_NEAR(gamma.GetB(), 0.002f * 12.92f, 1e-6f) << "the linear segment near black";
        EXPECT_FLOAT_EQ(gamma.GetA(), 0.25f);
        // The opposite direction: ((0.5 + 0.055) / 1.055)^2.4 is about 0.2140.
        EXPECT_NEAR(ConvertPaintBrushColorSpace(half, 1, 0).GetR(), 0.2140f, 1e-4f);
        EXPECT_TRUE(ConvertPaintBrushColorSpace(half, 1, 1).IsClose(half));

        VqTest::RecordingTrace trace;
        // 7 names no known space, so the colour comes back unconverted and one error is traced.
        EXPECT_TRUE(ConvertPaintBrushColorSpace(half, 0, 7).IsClose(half));
        EXPECT_EQ(trace.Errors(), (Strings{ "ColorEditorConfiguration: Invalid color space combination" }));
    }

    // Gives each test a reflected and active settings component, so requests on the bus have
    // someone to answer them.
    class PaintBrushSettingsComponentTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            // Created ahead of the Reflect calls, so that the editing details they add have a
            // context to go into.
            m_app.Serialize().CreateEditContext();
            VQ::Component::ReflectComponent(&m_app.Serialize());
            VqFramework::PaintBrushSettings::Reflect(&m_app.Serialize());
            GlobalPaintBrushSettingsSystemComponent::Reflect(&m_app.Serialize());
            // Activated after reflection is complete. From here on the component answers the
            // settings requests.
            m_component.Activate();
        }
        void TearDown() override { m_component.Deactivate(); }

        //! Keeps the property tree's styling and settings notes out of the output.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        // Declared last and so destroyed first, while the application and its serialize context
        // still exist.
        GlobalPaintBrushSettingsSystemComponent m_component;
    };

    TEST(PaintBrushSettingsComponentLifecycle, ActivateAndDeactivateInEveryOrderLeaveOneAnsweringComponentOrNone)
    {
        VqTest::LifecycleCalls<GlobalPaintBrushSettingsSystemComponent> calls;
        calls.make = [] { return std::make_unique<GlobalPaintBrushSettingsSystemComponent>(); };
        // Reports whether anything answers the requests after the start, which is what a caller of
        // the component depends on.
        calls.start = [](GlobalPaintBrushSettingsSystemComponent& component)
        {
            component.Activate();
            return GlobalPaintBrushSettingsRequestBus::HasHandlers();
        };
        calls.stop = [](GlobalPaintBrushSettingsSystemComponent& component) { component.Deactivate(); };
        // The state is described by the number of connected handlers, so a second connection or a
        // handler left behind changes the text even when requests still seem to work.
        calls.state = [](GlobalPaintBrushSettingsSystemComponent&)
        {
            return "settings handlers " + std::to_string(GlobalPaintBrushSettingsRequestBus::GetTotalNumOfEventHandlers());
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_FALSE(GlobalPaintBrushSettingsRequestBus::HasHandlers()) << "a destroyed component still answers";
    }

    TEST_F(PaintBrushSettingsComponentTest, TheComponentAnswersTheRequestsWithItsLiveSettingsAndSavesThem)
    {
        float size = 0.0f;
        GlobalPaintBrushSettingsRequestBus::BroadcastResult(size, &GlobalPaintBrushSettingsRequests::GetSize);
        EXPECT_FLOAT_EQ(size, 10.0f);
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetSize, 2000.0f);
        GlobalPaintBrushSettingsRequestBus::BroadcastResult(size, &GlobalPaintBrushSettingsRequests::GetSize);
        EXPECT_FLOAT_EQ(size, 1024.0f) << "clamped to the range";

        // Two requests must yield the same address: the window edits the object behind this
        // pointer, and a copy per call would lose its edits.
        void* first = nullptr;
        void* second = nullptr;
        GlobalPaintBrushSettingsRequestBus::BroadcastResult(first, &GlobalPaintBrushSettingsRequests::GetSettingsPointerForPropertyEditor);
        GlobalPaintBrushSettingsRequestBus::BroadcastResult(second, &GlobalPaintBrushSettingsRequests::GetSettingsPointerForPropertyEditor);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, second);

        // Both modes are moved away from their defaults, Paintbrush and Monochrome, so neither can
        // be missing from the stored document merely for being unchanged.
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetBrushMode, PaintBrushMode::Eyedropper);
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetBrushColorMode, PaintBrushColorMode::FullColor);
        rapidjson::Document document;
        VQ::JsonSerializerSettings store;
        store.m_serializeContext = &m_app.Serialize();
        store.m_registrationContext = &m_app.Registration();
        // Values equal to their defaults are left out of the document. Size (now 1024) and
        // BrushMode were changed and remain; a saved colour mode would make the count 3.
        VQ::JsonSerialization::Store(document, document.GetAllocator(), &m_component, nullptr, m_component.RTTI_GetType(), store);
        ASSERT_TRUE(document.HasMember("Settings"));
        const auto& saved = document["Settings"];
        ASSERT_TRUE(saved.HasMember("BrushMode"));
        EXPECT_TRUE(saved.HasMember("Size"));
        EXPECT_EQ(saved.MemberCount(), 2u) << "the colour mode is not saved";
    }

    TEST_F(PaintBrushSettingsComponentTest, SettingsLoadedFromAFileAreHeldToTheirLimitsLikeSettingsSetByHand)
    {
        // The settings are loaded into an inactive component, which is then activated again so
        // that it can answer the requests below and be shut down by TearDown.
        m_component.Deactivate();
        rapidjson::Document document;
        // Each number lies outside its range: 5000 is above the size limit of 1024, 250 is above
        // 100 percent, and the two negative ones are below 0.
        document.Parse(R"({ "Settings": { "Size": 5000.0, "Hardness": 250.0, "Flow": -5.0, "DistancePercent": -3.0 } })");
        ASSERT_FALSE(document.HasParseError());
        VQ::JsonDeserializerSettings load;
        load.m_serializeContext = &m_app.Serialize();
        load.m_registrationContext = &m_app.Registration();
        VQ::JsonSerialization::Load(&m_component, m_component.RTTI_GetType(), document, load);
        m_component.Activate();

        struct Case
        {
            const char* m_name;
            // Pointing at the request interface's getters lets one loop send every case through
            // the bus.
            float (GlobalPaintBrushSettingsRequests::*m_getter)() const;
            float m_expected;
        };
        for (const Case& test : { Case{ "size", &GlobalPaintBrushSettingsRequests::GetSize, 1024.0f },
                 Case{ "hardness", &GlobalPaintBrushSettingsRequests::GetHardnessPercent, 100.0f },
                 Case{ "flow", &GlobalPaintBrushSettingsRequests::GetFlowPercent, 0.0f },
                 Case{ "distance", &GlobalPaintBrushSettingsRequests::GetDistancePercent, 0.0f } })
        {
            // No expected result is negative, so a request that nobody answers leaves -1 and fails
            // the check.
            float value = -1.0f;
            GlobalPaintBrushSettingsRequestBus::BroadcastResult(value, test.m_getter);
            EXPECT_FLOAT_EQ(value, test.m_expected) << test.m_name;
        }
    }

    TEST_F(PaintBrushSettingsComponentTest, TheWindowShowsTheFieldsOfTheCurrentModesAndFollowsChanges)
    {
        Internal::GlobalPaintBrushSettingsWindow window;
        ReflectedPropertyEditor* editor = window.PropertyEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(window.objectName(), QStringLiteral("PaintBrushSettings"));
        EXPECT_EQ(editor->objectName(), QStringLiteral("PaintBrushSettingsPropertyEditor"));
        // Fetches the rows anew on each call, because a refresh may replace the row widgets and
        // pointers kept from before could dangle.
        const auto labels = [editor]() {
            Strings shown;
            for (const PropertyRowWidget* row : editor->GetWidgetsInDisplayOrder())
            {
                shown.push_back(row->label().toStdString());
            }
            return shown;
        };
        const auto has = [](const Strings& shown, const char* label) { return std::find(shown.begin(), shown.end(), label) != shown.end(); };
        // New settings start as a monochrome paintbrush, so intensity is expected here while the
        // colour and smoothing fields stay hidden.
        Strings shown = labels();
        EXPECT_TRUE(has(shown, "Brush Mode"));
        EXPECT_TRUE(has(shown, "Intensity"));
        EXPECT_FALSE(has(shown, "Color"));
        EXPECT_FALSE(has(shown, "Smoothing Radius"));

        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetBrushColorMode, PaintBrushColorMode::FullColor);
        // The window queues its refresh; without this turn of the event loop the old labels would
        // still be there.
        QCoreApplication::processEvents();
        shown = labels();
        EXPECT_TRUE(has(shown, "Color"));
        EXPECT_FALSE(has(shown, "Intensity"));
    }

    TEST_F(PaintBrushSettingsComponentTest, AnOpenWindowLetsGoOfSettingsThatGoAndTakesUpTheNextOnes)
    {
        // The pane may stay open while the component that owns the settings it edits is shut down.
        m_component.Deactivate();
        auto owner = std::make_unique<GlobalPaintBrushSettingsSystemComponent>();
        owner->Activate();
        Internal::GlobalPaintBrushSettingsWindow window;
        ReflectedPropertyEditor* editor = window.PropertyEditor();
        ASSERT_FALSE(editor->GetWidgetsInDisplayOrder().empty());
        // A change just before the shutdown leaves a refresh queued for the next turn of the event loop.
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetBrushColorMode, PaintBrushColorMode::FullColor);
        owner->Deactivate();
        owner.reset();
        // Runs the queued refresh after the settings have been freed. If the window had not
        // dropped its pointer by then, the refresh would read destroyed memory.
        QCoreApplication::processEvents();
        EXPECT_TRUE(editor->GetWidgetsInDisplayOrder().empty()) << "the window still shows settings that are gone";

        // The window is still open and is not told directly; it has to notice the new component by
        // itself and show its settings.
        m_component.Activate();
        QCoreApplication::processEvents();
        EXPECT_FALSE(editor->GetWidgetsInDisplayOrder().empty()) << "the window did not take up the new settings";
        // Goes one step further than showing rows: a later change must also leave the size row in
        // place after the refresh.
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetSize, 42.0f);
        QCoreApplication::processEvents();
        bool sizeShown = false;
        for (const PropertyRowWidget* row : editor->GetWidgetsInDisplayOrder())
        {
            sizeShown = sizeShown || row->label() == QStringLiteral("Size");
        }
        EXPECT_TRUE(sizeShown);
    }

    TEST_F(PaintBrushSettingsComponentTest, AModeChosenInTheWindowReachesWhatFollowsTheSettings)
    {
        // The brush's circles follow the announced settings: a mode picked in the window must be announced with them.
        struct PropertyHandlers
        {
            PropertyHandlers()
            {
                (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Register(&m_system);
                m_manager.Activate();
            }
            ~PropertyHandlers()
            {
                m_manager.Deactivate();
                (void)VQ::Interface<VQ::DocumentPropertyEditor::PropertyEditorSystemInterface>::Unregister(&m_system);
            }
            VQ::DocumentPropertyEditor::PropertyEditorSystem m_system;
            Components::PropertyManagerComponent m_manager;
        } handlers;
        Internal::GlobalPaintBrushSettingsWindow window;
        ReflectedPropertyEditor* editor = window.PropertyEditor();
        ASSERT_NE(editor, nullptr);
        window.resize(300, 400);
        // The window has to be shown and active for the combo box to take focus.
        ASSERT_TRUE(VqTest::ShowActive(window));
        QComboBox* modes = nullptr;
        for (PropertyRowWidget* row : editor->GetWidgetsInDisplayOrder())
        {
            if (row->label() == QStringLiteral("Brush Mode"))
            {
                // Searches the row's children at any depth, as the combo box need not be a direct
                // child of the row.
                modes = row->findChild<QComboBox*>();
            }
        }
        ASSERT_NE(modes, nullptr);
        // Connected after the window is built, so the log holds only what the key press causes.
        SettingsListener listener;
        modes->setFocus();
        // Moves the selection one entry down, from Paintbrush to Eyedropper, as a user would, so
        // the change passes through the property editor and not through a setter.
        QTest::keyClick(modes, Qt::Key_Down);
        QCoreApplication::processEvents();
        PaintBrushMode mode = PaintBrushMode::Paintbrush;
        GlobalPaintBrushSettingsRequestBus::BroadcastResult(mode, &GlobalPaintBrushSettingsRequests::GetBrushMode);
        ASSERT_EQ(mode, PaintBrushMode::Eyedropper);
        // Exactly three entries: the edit is announced once, in the same order as a mode set from
        // code.
        EXPECT_EQ(listener.m_log, (Strings{ "mode 1", "visible", "settings" }));
        EXPECT_EQ(listener.m_lastMode, PaintBrushMode::Eyedropper);
    }

    // Stands in for the viewport's button interface, noting what the cluster asks for and letting
    // a test press its buttons.
    class ClusterRecorder : public VqTest::ViewportUiRecorder
    {
    public:
        void SetClusterActiveButton(ClusterId, ButtonId buttonId) override { m_active = buttonId; }
        void SetClusterButtonTooltip(ClusterId, ButtonId buttonId, const VQStd::string& tooltip) override
        {
            // Joins the button's number and its tooltip, as in "2 Switch to Paint Mode", so one
            // comparison covers the pairing and the order.
            m_buttons.push_back(std::to_string(buttonId.Value()) + " " + tooltip.c_str());
        }
        ButtonId CreateClusterButton(ClusterId clusterId, const VQStd::string& icon) override
        {
            m_icons.push_back(icon.c_str());
            // The base recorder still creates the button and hands out the id that the tooltips,
            // highlights and presses refer to.
            return ViewportUiRecorder::CreateClusterButton(clusterId, icon);
        }
        // Ties the cluster's handler to the event below; signalling that event with a button id
        // then acts as a press.
        void RegisterClusterEventHandler(ClusterId, VQ::EventHandler<ButtonId>& handler) override { handler.Connect(m_pressed); }
        void RemoveCluster(ClusterId) override { ++m_removed; }

        VQ::Event<ButtonId> m_pressed;
        ButtonId m_active;
        Strings m_buttons;
        Strings m_icons;
        int m_removed = 0;
    };

    // Takes the place of the editor for view panes, logging what is added or shown and keeping the
    // rectangle and the creation function for later checks.
    struct PaneRecorder : EditorRequestBus::Handler
    {
        PaneRecorder() { BusConnect(); }
        ~PaneRecorder() override { BusDisconnect(); }
        void AddViewPane(const char* name, const char* category, const ViewPaneSettings& settings, const WidgetCreationFunc& create) override
        {
            m_log.push_back(std::string("add ") + name + " " + category);
            m_rect = settings.m_paneRect;
            m_create = create;
        }
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return {}; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }
        void ShowViewPane(const char* name) override { m_log.push_back(std::string("show ") + name); }
        Strings m_log;
        QRect m_rect;
        WidgetCreationFunc m_create;
    };

    TEST_F(PaintBrushSettingsComponentTest, TheModeButtonsSwitchTheBrushAndFollowItsMode)
    {
        // Both recorders must be connected before the cluster is built, since its constructor
        // already creates and labels the buttons.
        PaneRecorder panes;
        ClusterRecorder viewport;
        // Smooth belongs to the last button, id 4, so a highlight that merely defaulted to the
        // first button would be noticed.
        GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetBrushMode, PaintBrushMode::Smooth);
        {
            PaintBrushSubModeCluster cluster;
            EXPECT_EQ(viewport.m_icons, (Strings{ ":/stylesheet/img/UI20/toolbar/Paint.svg", ":/stylesheet/img/UI20/toolbar/Eyedropper.svg",
                                            ":/stylesheet/img/UI20/toolbar/Smooth.svg" }));
            EXPECT_EQ(viewport.m_buttons, (Strings{ "2 Switch to Paint Mode", "3 Switch to Eyedropper Mode", "4 Switch to Smooth Mode" }));
            EXPECT_EQ(viewport.m_active.Value(), 4u) << "the current mode starts highlighted";

            // One press has three effects to check: the brush mode changes, the highlight moves to
            // button 3, and the settings pane is asked to open.
            viewport.m_pressed.Signal(ViewportUi::ButtonId(3));
            PaintBrushMode mode = PaintBrushMode::Paintbrush;
            GlobalPaintBrushSettingsRequestBus::BroadcastResult(mode, &GlobalPaintBrushSettingsRequests::GetBrushMode);
            EXPECT_EQ(mode, PaintBrushMode::Eyedropper);
            EXPECT_EQ(viewport.m_active.Value(), 3u);
            EXPECT_EQ(panes.m_log, (Strings{ "show Paint Brush Settings" }));

            GlobalPaintBrushSettingsRequestBus::Broadcast(&GlobalPaintBrushSettingsRequests::SetBrushMode, PaintBrushMode::Paintbrush);
            EXPECT_EQ(viewport.m_active.Value(), 2u) << "a mode changed elsewhere is followed";
        }
        // The inner block has ended and destroyed the cluster, which must remove its buttons from
        // the viewport exactly once.
        EXPECT_EQ(viewport.m_removed, 1);

        RegisterPaintBrushSettingsWindow();
        EXPECT_EQ(panes.m_log.back(), "add Paint Brush Settings Tools");
        EXPECT_EQ(panes.m_rect, QRect(50, 50, 360, 250));
        ASSERT_TRUE(panes.m_create);
        // Made without a parent, the widget has no other owner, so the unique_ptr deletes it.
        // Running the kept function shows that the registered pane really produces the settings
        // window.
        std::unique_ptr<QWidget> pane(panes.m_create(nullptr));
        EXPECT_NE(dynamic_cast<Internal::GlobalPaintBrushSettingsWindow*>(pane.get()), nullptr);
    }
} // namespace
