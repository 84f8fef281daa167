/*
 * Takes ImGuiPass through its life one step at a time, from initialisation over ticks, input,
 * compile and frame setup to destruction, and looks at the pass's own ImGui context in between.
 * The pass has no shader resource group here, so it gets a context but no font atlas and begins no
 * frame by itself; tests that need frames build the atlas by hand first. ImGui's current context
 * is shared state, so tests read a pass through an ImGuiContextScope, close it before the next
 * tick or event, and check that the pass put back the context it found.
 */
#include "ImGuiFrameSteps.h"
#include "ImGuiPassFixture.h"
#include "ImGuiTestDrawData.h"
#include "ImGuiTestInput.h"

#include <ImGui/ImGuiContextScope.h>

#include <VqFramework/Input/Devices/Gamepad/InputDeviceGamepad.h>
#include <VqFramework/Input/Devices/Touch/InputDeviceTouch.h>

#include <VqCore/Component/TickBus.h>

#include <functional>
#include <limits>
#include <optional>

namespace ImGuiTest
{
    namespace
    {
        // Reaches each pass connected to the tick bus, so the passes of one test advance together.
        void Tick(float deltaTime)
        {
            VQ::TickBus::Broadcast(&VQ::TickEvents::OnTick, deltaTime, VQ::ScriptTimePoint());
        }
    } // namespace

    TEST_F(ImGuiPassTest, InitialisationWithoutTheShaderReportsItAndStillMakesAConfiguredContext)
    {
        // Plays the part of a context the caller already uses: the pass must make and configure
        // its own without leaving that one current.
        ImGuiContext* outer = ImGui::CreateContext();
        ImGui::SetCurrentContext(outer);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui", false);
        ASSERT_NE(pass->GetContext(), nullptr);
        EXPECT_NE(pass->GetContext(), outer);
        EXPECT_EQ(ImGui::GetCurrentContext(), outer) << "the caller's context is current again";
        EXPECT_EQ(m_trace.Errors().back(), "ImGuiPass: Failed to get shader resource group layout");
        EXPECT_FALSE(pass->GetFontAtlas());

        VQ::Render::ImGuiContextScope scope(pass->GetContext());
        const ImGuiIO& io = ImGui::GetIO();
        EXPECT_EQ(io.IniFilename, nullptr);
        // Each of these 22 ImGui keys maps to itself, so an index into KeysDown is also the ImGui
        // key number.
        for (int key = 0; key < 22; ++key)
        {
            EXPECT_EQ(io.KeyMap[key], key);
        }
        EXPECT_EQ(io.DisplaySize.x, 1920.0f);
        EXPECT_EQ(io.DisplaySize.y, 1080.0f);
        EXPECT_EQ(io.ConfigFlags & (ImGuiConfigFlags_IsTouchScreen | ImGuiConfigFlags_NavEnableGamepad), 0);
        ImGui::SetCurrentContext(nullptr);
        ImGui::DestroyContext(outer);
    }

    TEST_F(ImGuiPassTest, SupportedTouchAndGamepadDevicesTurnOnTheirFlags)
    {
        // The devices have to exist before MakePass: nothing runs between it and the checks, so
        // the flags come from what the pass finds while it initialises. The false marks the
        // gamepad as unsupported.
        Device touch("touch");
        Device gamepad("gamepad", false);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui", false);
        VQ::Render::ImGuiContextScope scope(pass->GetContext());
        EXPECT_NE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_IsTouchScreen, 0);
        EXPECT_EQ(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad, 0) << "an unsupported gamepad";
        EXPECT_EQ(ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad, 0);
    }

    TEST_F(ImGuiPassTest, TicksEndTheFrameAndBeginTheNextWithTheTicksDeltaTime)
    {
        // Has no context because it is never built; it is kept alive through the ticks to show
        // that they leave it so.
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> uninitialised = VQ::Render::ImGuiPass::Create(VQ::RPI::PassDescriptor(VQ::Name("Bare")));
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui", false);
        Tick(0.25f);
        int frame = 0;
        {
            VQ::Render::ImGuiContextScope scope(pass->GetContext());
            EXPECT_EQ(ImGui::GetFrameCount(), 0) << "no frame runs without the font atlas the shader's group was to hold";
            // What a complete initialisation leaves: a built atlas and a frame begun.
            unsigned char* pixels = nullptr;
            int width = 0, height = 0;
            ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
            ImGui::NewFrame();
            frame = ImGui::GetFrameCount();
        }
        // Each tick ends the open frame and begins another: frame is 1 here, so two ticks give 3,
        // and DeltaTime is that of the last.
        Tick(0.25f);
        Tick(0.5f);
        EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
        VQ::Render::ImGuiContextScope scope(pass->GetContext());
        EXPECT_EQ(ImGui::GetFrameCount(), frame + 2);
        EXPECT_EQ(ImGui::GetIO().DeltaTime, 0.5f);
        EXPECT_EQ(uninitialised->GetContext(), nullptr) << "a pass without a context ticks without ImGui";
    }

    TEST_F(ImGuiPassTest, ATickWithoutAPositiveDeltaTimeKeepsTheLastOne)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui", false);
        int frame = 0;
        {
            VQ::Render::ImGuiContextScope scope(pass->GetContext());
            unsigned char* pixels = nullptr;
            int width = 0, height = 0;
            ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
            ImGui::NewFrame();
            frame = ImGui::GetFrameCount();
        }
        Tick(0.25f);
        // ImGui refuses to begin a frame after one whose delta time is not positive (a paused clock ticks with 0).
        for (const float deltaTime : { 0.0f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            // A tick with an unusable value must still end one frame and begin the next, so that a
            // paused clock does not stall the frames; only the delta time is held back.
            Tick(deltaTime);
            VQ::Render::ImGuiContextScope scope(pass->GetContext());
            EXPECT_EQ(ImGui::GetIO().DeltaTime, 0.25f) << deltaTime;
        }
        Tick(0.5f);
        VQ::Render::ImGuiContextScope scope(pass->GetContext());
        EXPECT_EQ(ImGui::GetIO().DeltaTime, 0.5f);
        // One tick of 0.25, five with unusable values and one of 0.5 make seven frames.
        EXPECT_EQ(ImGui::GetFrameCount(), frame + 7);
    }

    TEST_F(ImGuiPassTest, ADefaultPassRegistersAndItsDestructionRemovesItAndItsContext)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> plain = MakePass("Plain", false);
        EXPECT_EQ(m_system.GetDefaultImGuiPass(), nullptr);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> first = MakePass("First", true);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> second = MakePass("Second", true);
        // The later default pass wins, but the earlier one stays registered and can take over
        // again.
        EXPECT_EQ(m_system.GetDefaultImGuiPass(), second.get());
        ASSERT_TRUE(m_system.PushActiveContextFromDefaultPass());
        ImGui::SetCurrentContext(second->GetContext());

        // The fixture's list holds references as well, so second is destroyed only once both the
        // list's and the local one are gone. Plain and first live on through their locals.
        m_passes.clear();
        second = nullptr;
        EXPECT_EQ(m_system.GetDefaultImGuiPass(), first.get());
        EXPECT_EQ(m_system.GetActiveContext(), first->GetContext()) << "the remaining default pass's context became active";
        EXPECT_EQ(ImGui::GetCurrentContext(), nullptr) << "the destroyed context was current: none is";
        // The last default pass goes while its context is the active one, so there is nothing left
        // to fall back on.
        first = nullptr;
        EXPECT_EQ(m_system.GetDefaultImGuiPass(), nullptr);
        EXPECT_EQ(m_system.GetActiveContext(), nullptr);
    }

    TEST_F(ImGuiPassTest, ChannelEventsReachOnlyAnEnabledPassInAScene)
    {
        Device keyboard("keyboard");
        Channel tab("keyboard_key_edit_tab", keyboard);
        tab.Set(State::Began);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> loose = MakePass("Loose", false);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("InScene", false, true);
        ASSERT_NE(pass->GetRenderPipeline(), nullptr);
        // Wanting the keyboard in both contexts makes the results comparable: Loose then returns
        // false for lack of a scene, not because ImGui had no use for the key.
        for (auto* p : { loose.get(), pass.get() })
        {
            VQ::Render::ImGuiContextScope scope(p->GetContext());
            ImGui::GetIO().WantCaptureKeyboard = true;
        }
        EXPECT_FALSE(loose->OnInputChannelEventFiltered(tab));
        {
            VQ::Render::ImGuiContextScope scope(loose->GetContext());
            EXPECT_FALSE(ImGui::GetIO().KeysDown[0]) << "a pass outside any scene leaves its input as it was";
        }
        pass->SetEnabled(false);
        EXPECT_FALSE(pass->OnInputChannelEventFiltered(tab));
        pass->SetEnabled(true);
        EXPECT_TRUE(pass->OnInputChannelEventFiltered(tab));
        EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
        VQ::Render::ImGuiContextScope scope(pass->GetContext());
        EXPECT_TRUE(ImGui::GetIO().KeysDown[0]);
    }

    TEST_F(ImGuiPassTest, AKeyOrButtonReleasedWhileThePassIsDisabledIsUpWhenItIsEnabledAgain)
    {
        Device device("keyboard_mouse_gamepad");
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("Toggled", false, true);
        struct Case
        {
            const char* m_channel;
            std::function<bool(const ImGuiIO&)> m_isDown;
        };
        const Case cases[] = {
            { "keyboard_key_edit_tab", [](const ImGuiIO& io) { return io.KeysDown[0]; } },
            { "mouse_button_left", [](const ImGuiIO& io) { return io.MouseDown[0]; } },
            { "mouse_button_right", [](const ImGuiIO& io) { return io.MouseDown[1]; } },
            { "keyboard_key_modifier_ctrl_l", [](const ImGuiIO& io) { return io.KeyCtrl; } },
            { "gamepad_button_a", [](const ImGuiIO& io) { return io.NavInputs[0] != 0.0f; } },
        };
        for (const Case& c : cases)
        {
            Channel channel(c.m_channel, device);
            // The left button raises an assert when its channel has no position data.
            channel.SetPosition(0.5f, 0.5f);
            channel.Set(State::Began);
            pass->OnInputChannelEventFiltered(channel);
            {
                VQ::Render::ImGuiContextScope scope(pass->GetContext());
                ASSERT_TRUE(c.m_isDown(ImGui::GetIO())) << c.m_channel;
            }
            pass->SetEnabled(false);
            // No second release follows once the pass is enabled, so a pass that simply skipped
            // this one would show the input as held until it was pressed and released again. The
            // test leaves open at which step the pass lets go; the input only has to be up after
            // SetEnabled(true).
            channel.Set(State::Ended);
            EXPECT_FALSE(pass->OnInputChannelEventFiltered(channel)) << c.m_channel << ": a disabled pass consumes nothing";
            pass->SetEnabled(true);
            VQ::Render::ImGuiContextScope scope(pass->GetContext());
            EXPECT_FALSE(c.m_isDown(ImGui::GetIO())) << c.m_channel << " stayed held after its release";
        }
        EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    }

    TEST_F(ImGuiPassTest, TextReachesOnlyAnEnabledPassInAScene)
    {
        // A pass that draws nothing must not take the text the application's own listeners wait for.
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> loose = MakePass("Loose", false);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> disabled = MakePass("Disabled", false, true);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> enabled = MakePass("Enabled", false, true);
        disabled->SetEnabled(false);
        const struct
        {
            VQ::Render::ImGuiPass* pass;
            bool takes;
        } cases[] = { { loose.get(), false }, { disabled.get(), false }, { enabled.get(), true } };
        for (const auto& c : cases)
        {
            {
                VQ::Render::ImGuiContextScope scope(c.pass->GetContext());
                ImGui::GetIO().WantTextInput = true;
            }
            EXPECT_EQ(c.pass->OnInputTextEventFiltered("ab"), c.takes) << c.pass->GetName().GetCStr();
            EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
            VQ::Render::ImGuiContextScope scope(c.pass->GetContext());
            // The two characters of "ab" arrive where the text is taken; a refusal has to leave
            // ImGui's queue untouched, not only return false.
            EXPECT_EQ(ImGui::GetIO().InputQueueCharacters.Size, c.takes ? 2 : 0) << c.pass->GetName().GetCStr();
        }
    }

    TEST_F(ImGuiPassTest, TheWheelReachesImGuiAtTheNextCompileAndStartsAgainFromZero)
    {
        Device mouse("mouse");
        Channel wheel("mouse_delta_z", mouse);
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("InScene", false, true);
        // 120 is one notch and -240 is two the other way, so the pass gathers -1 and holds it
        // until Compile.
        for (float units : { 120.0f, -240.0f })
        {
            wheel.Set(State::Updated, units);
            pass->OnInputChannelEventFiltered(wheel);
        }
        Compile(*pass);
        {
            VQ::Render::ImGuiContextScope scope(pass->GetContext());
            EXPECT_NEAR(ImGui::GetIO().MouseWheel, -1.0f, 1e-5f);
        }
        // No wheel event came since, so this compile has to write 0; keeping the old sum would
        // scroll again at each frame.
        Compile(*pass);
        VQ::Render::ImGuiContextScope scope(pass->GetContext());
        EXPECT_EQ(ImGui::GetIO().MouseWheel, 0.0f);
    }

    TEST_F(ImGuiPassTest, TheDisplaySizeFollowsTheViewportAndIsNeverBelowOne)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui", false);
        VQ::RPI::Pass::FramePrepareParams params;
        // The arguments are the least and greatest x, then the least and greatest y: the width is
        // 0 and is raised to 1, and the height is 730.5 - 10 = 720.5, cut to 720.
        params.m_viewportState = VQ::RHI::Viewport(0.0f, 0.0f, 10.0f, 730.5f);
        pass->FrameBegin(params);
        pass->FrameEnd();
        VQ::Render::ImGuiContextScope scope(pass->GetContext());
        EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 1.0f);
        EXPECT_EQ(ImGui::GetIO().DisplaySize.y, 720.0f);
        EXPECT_EQ(pass->GetViewport().m_maxY, 730.5f);
    }

    TEST_F(ImGuiPassTest, AFrameWithoutTheResourceGroupEstimatesNoItemsWhetherOrNotImGuiRan)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui", false);
        DrawLists lists;
        std::vector<ImDrawList*> one{ lists.Add(3, { { 3 } }) };
        // Draw data is queued first so that an estimate of 0 does not simply mean there was
        // nothing to draw.
        pass->RenderImguiDrawData(DrawLists::Data(one));
        EXPECT_EQ(SetUpFrame(*pass), 0u) << "no ImGui frame ever began: ImGui is not asked to render";
        {
            // Builds the atlas so that the next tick can begin a frame; the SetUpFrame above ran
            // without one.
            VQ::Render::ImGuiContextScope scope(pass->GetContext());
            unsigned char* pixels = nullptr;
            int width = 0, height = 0;
            ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        }
        Tick(0.1f);
        // ImGui::Render ends a frame that is still open, so after this call the next tick has no
        // frame left to end.
        EXPECT_EQ(SetUpFrame(*pass), 0u);
        Tick(0.1f) /* the frame ended by rendering is not ended twice */;
        EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    }

    TEST_F(ImGuiPassTest, QueuedDrawDataIsDroppedAtCompileWhenThePassCannotDraw)
    {
        VQ::RPI::Ptr<VQ::Render::ImGuiPass> pass = MakePass("ImGui", false);
        DrawLists lists;
        std::vector<ImDrawList*> one{ lists.Add(3, { { 3 } }) };
        pass->RenderImguiDrawData(DrawLists::Data(one));
        // Compile runs with draw data waiting, so an empty result shows the pass turning it down,
        // not a lack of input.
        Compile(*pass);
        EXPECT_TRUE(pass->GetDrawInfos().empty()) << "without its resource group the pass records nothing";
    }
} // namespace ImGuiTest
