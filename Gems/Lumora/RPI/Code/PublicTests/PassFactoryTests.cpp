/*
 * Exercises the pass factory from two sides: directly, by class name, and through the pass system,
 * by template and request. The direct tests call Init, which fills an ordered list of creators,
 * then look creators up by name or index and build passes from them. Failures are checked through
 * the recorded asserts and errors, compared as exact lists, so both the wording and the order of
 * messages matter. Two tests hand callbacks to shared matrix runners, one for start and stop
 * rounds and one for creators that call back into the factory. Creator indexes follow registration
 * order, and several checks depend on it.
 */
#include <Lumora/RPI.Public/Pass/ComputePass.h>
#include <Lumora/RPI.Public/Pass/CopyPass.h>
#include <Lumora/RPI.Public/Pass/Specific/DownsampleMipChainPass.h>
#include <Lumora/RPI.Public/Pass/Specific/DownsampleSinglePassLuminancePass.h>
#include <Lumora/RPI.Public/Pass/Specific/EnvironmentCubeMapPass.h>
#include <Lumora/RPI.Public/Pass/FullscreenTrianglePass.h>
#include <Lumora/RPI.Public/Pass/Specific/MSAAResolveFullScreenPass.h>
#include <Lumora/RPI.Public/Pass/MSAAResolvePass.h>
#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/Pass/PassFactory.h>
#include <Lumora/RPI.Public/Pass/RasterPass.h>
#include <Lumora/RPI.Public/Pass/Specific/RenderToTexturePass.h>
#include <Lumora/RPI.Public/Pass/Specific/SelectorPass.h>
#include <Lumora/RPI.Public/Pass/SlowClearPass.h>

#include "Pass/PassSystemTestFixture.h"

#include <Lumora/RPI.Reflect/Pass/PassRequest.h>

#include <Common/NameDictionaryScope.h>
#include <Common/RecordingTrace.h>
#include <RHI/TestRhiEnvironment.h>
#include <RPI/RunningBufferSystem.h>
#include <Tests/Support/CallbackMatrix.h>
#include <Tests/Support/LifecycleMatrix.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;

    // Members are built in declaration order and destroyed in reverse, so the factory comes after
    // the names, trace, hardware interface and buffers and is gone before them. Keep it below them
    // when adding members.
    class PassFactoryTest : public ::testing::Test
    {
    protected:
        VqTest::NameDictionaryScope m_names;
        VqTest::RecordingTrace m_trace;
        // Rendering passes make their draw and dispatch items for the hardware interface's devices.
        VqTest::Rhi::TestRhiEnvironment m_rhi;
        // The luminance downsample pass makes its counter buffer from the common pools when it is created.
        VqTest::Rpi::RunningBufferSystem m_buffers;
        PassFactory m_factory;
        // A made-up address with no object behind it. The tests compare it with what
        // GetPassLibrary returns, and nothing on their path may dereference it, which is why this
        // fixture creates passes by class and leaves templates to the other fixture.
        PassLibrary* const m_library = reinterpret_cast<PassLibrary*>(0x10);
    };

    // Pairs a registered class name with the runtime type its creator must produce.
    struct CorePass
    {
        const char* m_className;
        VQ::Uuid m_type;
    };

    // The position in this table is the expected creator index, so it has to match the order in
    // which Init registers. Other tests write some positions as literals: RasterPass is 1,
    // FullScreenTriangle is 4 and SelectorPass is 12, the last of 13. Inserting an entry means
    // updating those numbers too.
    const std::vector<CorePass>& CorePasses()
    {
        // Built on the first call. It holds plain C strings, so the VQ::Name values are made
        // inside each test, while that fixture's m_names exists.
        static const std::vector<CorePass> passes = {
            { "ParentPass", ParentPass::RTTI_Type() },
            { "RasterPass", RasterPass::RTTI_Type() },
            { "SlowClearPass", SlowClearPass::RTTI_Type() },
            { "CopyPass", CopyPass::RTTI_Type() },
            { "FullScreenTriangle", FullscreenTrianglePass::RTTI_Type() },
            { "ComputePass", ComputePass::RTTI_Type() },
            { "MSAAResolvePass", MSAAResolvePass::RTTI_Type() },
            { "MSAAResolveFullScreenPass", MSAAResolveFullScreenPass::RTTI_Type() },
            { "DownsampleMipChainPass", DownsampleMipChainPass::RTTI_Type() },
            { "DownsampleSinglePassLuminancePass", DownsampleSinglePassLuminancePass::RTTI_Type() },
            { "EnvironmentCubeMapPass", EnvironmentCubeMapPass::RTTI_Type() },
            { "RenderToTexturePass", RenderToTexturePass::RTTI_Type() },
            { "SelectorPass", SelectorPass::RTTI_Type() },
        };
        return passes;
    }

    TEST_F(PassFactoryTest, InitRegistersTheCoreClassesInOrderAndEachCreatesItsOwnClass)
    {
        m_factory.Init(m_library);
        EXPECT_EQ(m_factory.GetPassLibrary(), m_library);
        // Fatal, because the index checks below would mislead if the table and the factory
        // differed in length.
        ASSERT_EQ(m_factory.GetCreatorCount(), CorePasses().size());
        for (std::size_t i = 0; i < CorePasses().size(); ++i)
        {
            const CorePass& core = CorePasses()[i];
            EXPECT_EQ(m_factory.FindCreatorIndex(VQ::Name(core.m_className)).GetIndex(), i) << core.m_className;
            EXPECT_TRUE(m_factory.HasCreatorForClass(VQ::Name(core.m_className))) << core.m_className;
            PassDescriptor descriptor(VQ::Name(std::string("pass") + std::to_string(i)));
            Ptr<Pass> pass = m_factory.CreatePassFromClass(VQ::Name(core.m_className), descriptor.m_name);
            // Fatal, since the next lines dereference the pass.
            ASSERT_NE(pass, nullptr) << core.m_className;
            EXPECT_EQ(pass->RTTI_GetType(), core.m_type) << core.m_className;
            EXPECT_EQ(pass->GetName(), descriptor.m_name);
            EXPECT_EQ(pass->GetPassDescriptor().m_name, descriptor.m_name);
        }
        // The fullscreen pass is registered as FullScreenTriangle, which differs from its C++
        // class name. Lookup takes the registered spelling, so the C++ name finds nothing.
        EXPECT_TRUE(m_factory.FindCreatorIndex(VQ::Name("FullscreenTrianglePass")).IsNull());
        EXPECT_FALSE(m_factory.HasCreatorForClass(VQ::Name("FullscreenTrianglePass")));
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
    }

    TEST_F(PassFactoryTest, ShutdownForgetsEveryCreatorAndInitRegistersThemAgain)
    {
        m_factory.Init(m_library);
        // Takes index 13, after the core classes, so that Shutdown has a later registration to
        // drop as well as those made by Init.
        m_factory.AddPassCreator(VQ::Name("MyPass"), MakePassCreator<RasterPass>());
        m_factory.Shutdown();
        EXPECT_EQ(m_factory.GetCreatorCount(), 0u);
        // Shutdown drops the creators but leaves the library pointer as it was; the next Init
        // replaces it.
        EXPECT_EQ(m_factory.GetPassLibrary(), m_library);
        for (const char* name : { "ParentPass", "SelectorPass", "MyPass" })
        {
            EXPECT_TRUE(m_factory.FindCreatorIndex(VQ::Name(name)).IsNull()) << name;
        }
        // With no creators left, even a core class gives null. The error carries the pass name,
        // root, and not the class that was asked for.
        EXPECT_EQ(m_factory.CreatePassFromClass(VQ::Name("ParentPass"), VQ::Name("root")), nullptr);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "PassFactory: FAILED TO CREATE PASS [root]." });

        m_factory.Init(nullptr);
        // Numbering starts from zero again: SelectorPass is back at 12, where leftover entries
        // would have pushed it higher.
        EXPECT_EQ(m_factory.FindCreatorIndex(VQ::Name("SelectorPass")).GetIndex(), 12u);
        EXPECT_EQ(m_factory.GetPassLibrary(), nullptr);
    }

    TEST_F(PassFactoryTest, ANameRegisteredTwiceIsReportedAndKeepsItsFirstCreator)
    {
        m_factory.Init(m_library);
        // Uses a different pass class from the one already registered, so the type of the created
        // pass further down shows which creator was kept.
        m_factory.AddPassCreator(VQ::Name("RasterPass"), MakePassCreator<CopyPass>());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "The Pass Factory already has a creator for the class name RasterPass" });
        EXPECT_EQ(m_factory.GetCreatorCount(), CorePasses().size()) << "the refused creator is not kept";
        EXPECT_EQ(m_factory.FindCreatorIndex(VQ::Name("RasterPass")).GetIndex(), 1u);
        EXPECT_EQ(m_factory.CreatePassFromClass(VQ::Name("RasterPass"), VQ::Name())->RTTI_GetType(), RasterPass::RTTI_Type());
        m_factory.AddPassCreator(VQ::Name("MyPass"), MakePassCreator<CopyPass>());

        // Without Shutdown: the state of one Init, the later registration kept, only the library replaced.
        m_trace.Clear();
        // A second Init must not register the core classes again, as each would raise the
        // duplicate assert seen above. The trace was cleared first so that the earlier, expected
        // assert does not fail the last check. The count stays at 13 + 1 = 14, with MyPass at
        // index 13.
        m_factory.Init(nullptr);
        EXPECT_EQ(m_factory.GetCreatorCount(), CorePasses().size() + 1);
        EXPECT_EQ(m_factory.FindCreatorIndex(VQ::Name("FullScreenTriangle")).GetIndex(), 4u);
        EXPECT_EQ(m_factory.FindCreatorIndex(VQ::Name("MyPass")).GetIndex(), CorePasses().size());
        EXPECT_EQ(m_factory.GetPassLibrary(), nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(PassFactoryTest, AClassWithoutCreatorGivesNullAndOneErrorNamingThePass)
    {
        m_factory.Init(m_library);
        EXPECT_EQ(m_factory.CreatePassFromClass(VQ::Name("NoSuchPass"), VQ::Name("Lost")), nullptr);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "PassFactory: FAILED TO CREATE PASS [Lost]." });
    }

    // A module may hand in a creator that holds no function; called, it would throw out of the pass build.
    TEST_F(PassFactoryTest, AnEmptyCreatorIsRefusedAndItsClassCreatesNothing)
    {
        m_factory.Init(m_library);
        // A default-constructed PassCreator holds no function. It is refused at registration with
        // an assert, so creation later fails just as it does for an unknown class: null and one
        // error.
        m_factory.AddPassCreator(VQ::Name("EmptyPass"), PassCreator());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "The Pass Factory was given an empty creator for the class name EmptyPass" });
        EXPECT_FALSE(m_factory.HasCreatorForClass(VQ::Name("EmptyPass")));
        EXPECT_EQ(m_factory.GetCreatorCount(), CorePasses().size());
        EXPECT_EQ(m_factory.CreatePassFromClass(VQ::Name("EmptyPass"), VQ::Name("Lost")), nullptr);
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "PassFactory: FAILED TO CREATE PASS [Lost]." });

        // The name stays free for a creator that works.
        m_factory.AddPassCreator(VQ::Name("EmptyPass"), MakePassCreator<CopyPass>());
        ASSERT_TRUE(m_factory.HasCreatorForClass(VQ::Name("EmptyPass")));
        EXPECT_EQ(m_factory.CreatePassFromClass(VQ::Name("EmptyPass"), VQ::Name())->RTTI_GetType(), CopyPass::RTTI_Type());
    }

    // The pass system initialises its factory at start-up and shuts it down with itself, and a renderer that
    // restarts goes round again: the core classes are registered once per round, and a class registered in one
    // round is not left for the next.
    TEST_F(PassFactoryTest, InitAndShutdownInEveryOrderRegisterTheCoreClassesOnce)
    {
        VqTest::LifecycleCalls<PassFactory> calls;
        calls.make = [] { return std::make_unique<PassFactory>(); };
        calls.start = [this](PassFactory& factory)
        {
            factory.Init(m_library);
            // The result of the start step is read back by lookup: ParentPass is the first class
            // Init registers, so finding it shows that registration ran.
            return factory.HasCreatorForClass(VQ::Name("ParentPass"));
        };
        calls.stop = [](PassFactory& factory) { factory.Shutdown(); };
        // Turns the factory into text that can be compared between rounds. After one Init it reads
        // "creators=13 ParentPass@0 SelectorPass@12 MyPass@-", and after Shutdown "creators=0"
        // with a dash for each name.
        calls.state = [](PassFactory& factory)
        {
            std::string text = "creators=" + std::to_string(factory.GetCreatorCount());
            for (const char* name : { "ParentPass", "SelectorPass", "MyPass" })
            {
                const CreatorIndex index = factory.FindCreatorIndex(VQ::Name(name));
                text += std::string(" ") + name + "@" + (index.IsValid() ? std::to_string(index.GetIndex()) : "-");
            }
            return text;
        };
        calls.use = [](PassFactory& factory)
        {
            // If MyPass were still registered from an earlier round, this call would record the
            // duplicate assert and the check at the end of the test would fail.
            factory.AddPassCreator(VQ::Name("MyPass"), MakePassCreator<CopyPass>());
            const Ptr<Pass> pass = factory.CreatePassFromClass(VQ::Name("MyPass"), VQ::Name("mine"));
            ASSERT_TRUE(pass);
            EXPECT_EQ(pass->RTTI_GetType(), CopyPass::RTTI_Type());
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    // A creator is outside code: a gem's pass class may register further classes, ask the factory, or take the
    // factory down (its owner shutting down) while the factory is calling it.
    TEST_F(PassFactoryTest, ACreatorMayDoAnythingWithTheFactoryFromInsideItsCall)
    {
        // Keeps the factory and the callbacks its creator calls in one object. The callbacks are
        // declared last and so destroyed first, while the factory may still hold a creator
        // pointing at them.
        struct Subject
        {
            PassFactory m_factory;
            VqTest::FannedOutCallbacks m_callbacks;
        };
        const VQ::Name fanned("Fanned");
        VqTest::CallbackCalls<Subject> calls;
        calls.make = [this]
        {
            auto subject = std::make_unique<Subject>();
            subject->m_factory.Init(m_library);
            return subject;
        };
        calls.subscribe = [](Subject& subject, std::function<void()> callback) { return subject.m_callbacks.Subscribe(std::move(callback)); };
        calls.trigger = [fanned](Subject& subject)
        {
            // Registered again after a shutdown from inside, so that the next round still reaches the subscribers.
            if (!subject.m_factory.HasCreatorForClass(fanned))
            {
                VqTest::FannedOutCallbacks* const callbacks = &subject.m_callbacks;
                // The creator holds a raw pointer to the callbacks plus a weak reference to their
                // alive flag, and calls them only if the flag still exists and is true. It builds
                // the pass after the callbacks return, so both the running creator and the
                // descriptor must survive a callback that empties the factory.
                subject.m_factory.AddPassCreator(fanned,
                    [callbacks, alive = std::weak_ptr<bool>(subject.m_callbacks.Alive())](const PassDescriptor& descriptor) -> Ptr<Pass>
                    {
                        if (const std::shared_ptr<bool> live = alive.lock(); live && *live)
                        {
                            callbacks->CallAll();
                        }
                        return Ptr<Pass>(ParentPass::Create(descriptor).get());
                    });
            }
            const Ptr<Pass> pass = subject.m_factory.CreatePassFromClass(fanned, VQ::Name("fanned"));
            EXPECT_TRUE(pass) << "the creation ends with its pass whatever the creator did";
        };
        // Holds only while Fanned is registered. The clear step drops it and Init brings back just
        // the core classes, so asking after a clear and before the next trigger would fail here.
        calls.ask = [fanned](Subject& subject) { EXPECT_TRUE(subject.m_factory.FindCreatorIndex(fanned).IsValid()); };
        calls.clear = [](Subject& subject)
        {
            // Registering every core class again moves the list the creator was taken from.
            subject.m_factory.Shutdown();
            subject.m_factory.Init(nullptr);
        };
        VqTest::RunCallbackMatrix(calls);
        // A creation that failed would have left an error naming the pass fanned.
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }

    // Creation through the library: the pass system owns the factory and forwards to it.
    class PassFactoryLibraryTest : public RpiTest::PassSystemTest
    {
    protected:
        // The class name is not checked when a template is added: a template naming an unknown
        // class is accepted, and the fault shows up at creation. The fatal assert leaves this
        // helper only, not the calling test.
        void AddTemplate(const char* templateName, const char* passClass)
        {
            auto passTemplate = std::make_shared<PassTemplate>();
            passTemplate->m_name = VQ::Name(templateName);
            passTemplate->m_passClass = VQ::Name(passClass);
            ASSERT_TRUE(m_passSystem.AddPassTemplate(passTemplate->m_name, passTemplate));
        }
    };

    TEST_F(PassFactoryLibraryTest, ARequestMakesAPassOfItsTemplatesClassThatKeepsItsOwnCopyOfTheRequest)
    {
        AddTemplate("CopyTemplate", "CopyPass");
        Ptr<Pass> pass;
        {
            // The request is destroyed at the end of this block, while the pass lives on outside
            // it. The checks on descriptor.m_request below therefore read the pass's own copy,
            // including the list of passes to run after.
            auto request = std::make_unique<PassRequest>();
            request->m_passName = VQ::Name("Copier");
            request->m_templateName = VQ::Name("CopyTemplate");
            request->m_executeAfterPasses.push_back(VQ::Name("Before"));
            pass = m_passSystem.CreatePassFromRequest(request.get());
        }
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->RTTI_GetType(), CopyPass::RTTI_Type());
        EXPECT_EQ(pass->GetName(), VQ::Name("Copier"));
        ASSERT_NE(pass->GetPassTemplate(), nullptr);
        EXPECT_EQ(pass->GetPassTemplate()->m_name, VQ::Name("CopyTemplate"));
        const PassDescriptor descriptor = pass->GetPassDescriptor();
        ASSERT_NE(descriptor.m_request, nullptr);
        EXPECT_EQ(descriptor.m_request->m_templateName, VQ::Name("CopyTemplate"));
        EXPECT_EQ(descriptor.m_request->m_executeAfterPasses, VQStd::vector<VQ::Name>{ VQ::Name("Before") });
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
    }

    TEST_F(PassFactoryLibraryTest, CreationFailuresNameWhatIsMissing)
    {
        AddTemplate("Orphan", "NoSuchClass");
        // This template exists, but its class uses the C++ spelling, which has no creator.
        AddTemplate("ShortName", "FullscreenTrianglePass");
        PassRequest missingTemplate;
        missingTemplate.m_passName = VQ::Name("A");
        missingTemplate.m_templateName = VQ::Name("Nowhere");
        PassRequest missingClass;
        missingClass.m_passName = VQ::Name("B");
        missingClass.m_templateName = VQ::Name("Orphan");

        EXPECT_EQ(m_passSystem.CreatePassFromRequest(&missingTemplate), nullptr);
        EXPECT_EQ(m_passSystem.CreatePassFromRequest(&missingClass), nullptr);
        EXPECT_EQ(m_passSystem.CreatePassFromTemplate(VQ::Name("Nowhere"), VQ::Name("C")), nullptr);
        EXPECT_EQ(m_passSystem.CreatePassFromTemplate(VQ::Name("ShortName"), VQ::Name("D")), nullptr);
        // Creating from a request names the missing class, as for B. Creating from a template
        // reports only the pass, as for D, with the same short message that creation by class
        // gives.
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{
                                        "PassFactory: FAILED TO CREATE PASS [A]. Could not find pass template [Nowhere]",
                                        "PassFactory: FAILED TO CREATE PASS [B]. Could not find pass class [NoSuchClass]",
                                        "PassFactory: FAILED TO CREATE PASS [C]. Could not find pass template [Nowhere]",
                                        "PassFactory: FAILED TO CREATE PASS [D].",
                                    }));

        EXPECT_EQ(m_passSystem.CreatePassFromRequest(nullptr), nullptr);
        // The typed empty pointer selects the overload that takes a template instead of a template
        // name. Null arguments are recorded as asserts, separate from the errors compared above.
        EXPECT_EQ(m_passSystem.CreatePassFromTemplate(std::shared_ptr<const PassTemplate>(), VQ::Name("E")), nullptr);
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{
                                         "PassFactory::CreatePassFromRequest() was handed a null PassRequest!",
                                         "PassFactory::CreatePassFromTemplate() was handed a null PassTemplate!",
                                     }));
    }
} // namespace
