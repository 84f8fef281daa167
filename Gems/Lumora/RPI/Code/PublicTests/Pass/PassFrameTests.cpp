/*
 * Drives a pass through its frame steps and checks what it declares and in which order its work
 * happens. The pass, the readbacks and the attachment copy are test classes that append to one
 * shared log, and the tests compare that log with the expected sequence. The fixture builds a
 * small pass tree and runs frames against a null frame graph builder. The last test uses a real
 * frame graph and scope instead, to see the access with which each slot is declared.
 */
#include <Tests/RPI/PassTestFixture.h>
#include <RHI/TestFrameGraphBuilders.h>

#include <Lumora/RPI.Public/Pass/AttachmentReadback.h>
#include <Lumora/RPI.Public/Pass/Specific/ImageAttachmentCopy.h>

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>
#include <Lumora/RHI/FrameGraphBuilder.h>

namespace RpiTest
{
    namespace
    {
        using TestFrameGraphBuilder = VqTest::Rhi::NullFrameGraphBuilder;

        //! Writes its frame work into the shared log, next to the pass's own.
        class LoggingPass final : public Pass
        {
        public:
            VQ_CLASS_ALLOCATOR(LoggingPass, VQ::SystemAllocator)

            static Ptr<LoggingPass> Create(const PassDescriptor& descriptor, std::vector<std::string>& log)
            {
                return new LoggingPass(descriptor, log);
            }

        private:
            LoggingPass(const PassDescriptor& descriptor, std::vector<std::string>& log)
                : Pass(descriptor)
                , m_log(log)
            {
            }
            // Pass::FrameBegin calls this for the pass's own share of the frame. A disabled pass
            // does not get here, so the entry shows both that the pass ran and where it stood
            // among readbacks and copies.
            void FrameBeginInternal(FramePrepareParams) override { m_log.push_back("pass"); }

            // Held by reference, so the log must outlive the pass. The fixture sees to this by
            // declaring m_log before m_pass.
            std::vector<std::string>& m_log;
        };

        // Does no real readback: it remembers what the pass asked for, answers with the result
        // chosen by the test, and logs when its frame work is called.
        class TestReadback final : public AttachmentReadback
        {
        public:
            TestReadback(std::vector<std::string>& log, bool accept)
                : m_log(log)
                , m_accept(accept)
            {
            }
            // The request is stored even when it is refused. The name comes from the pass, which
            // puts it together from the attachment path and the indices, so logging it later shows
            // which request is running.
            bool ReadPassAttachment(const PassAttachment* attachment, const VQ::Name& readbackName, const VQ::RHI::ImageSubresourceRange*) override
            {
                m_attachment = attachment;
                m_name = readbackName.GetCStr();
                return m_accept;
            }
            void FrameBegin(Pass::FramePrepareParams) override { m_log.push_back("readback " + m_name); }

            std::vector<std::string>& m_log;
            bool m_accept;
            // Still null if the pass never asked this readback for anything, which is how a test
            // tells a missing slot from a refusal.
            const PassAttachment* m_attachment = nullptr;
            std::string m_name;
        };

        class TestCopy final : public ImageAttachmentCopy
        {
        public:
            explicit TestCopy(std::vector<std::string>& log)
                : m_log(log)
            {
            }
            void FrameBegin(Pass::FramePrepareParams) override { m_log.push_back("copy"); }
            void InvalidateDestImage() override { m_log.push_back("invalidate"); }

            std::vector<std::string>& m_log;
        };

        //! Root > Pipeline > Pass, whose slots are Input (0), Both (1) and Output (2), each on an owned image of its name.
        class PassFrameTest : public ::testing::Test
        {
        protected:
            void SetUp() override
            {
                auto passTemplate = MakeTemplate("T", "LoggingPass");
                // The order matters: a slot's position here is the second number in the readback
                // names that the tests expect, such as 1 for Both.
                passTemplate->m_slots = { MakeSlot("Input", PassSlotType::Input), MakeSlot("Both", PassSlotType::InputOutput),
                    MakeSlot("Output", PassSlotType::Output) };
                for (const char* name : { "Input", "Both", "Output" })
                {
                    passTemplate->m_imageAttachments.push_back(MakeImage(name, 16, 16));
                    // "This" names the pass itself, so each slot is bound to the pass's own image
                    // of the same name.
                    passTemplate->m_connections.push_back(MakeConnection(name, "This", name));
                }
                // No slot is connected to this buffer. It has to reach the frame graph simply
                // because the pass owns it.
                PassBufferAttachmentDesc buffer;
                buffer.m_name = VQ::Name("Scratch");
                buffer.m_bufferDescriptor.m_byteCount = 256;
                passTemplate->m_bufferAttachments = { buffer };

                m_root = TestRootPass::Create("Root");
                m_pipeline = TestParentPass::Create("Pipeline");
                m_pass = LoggingPass::Create(MakeDescriptor("Pass", passTemplate), m_log);
                // The tree is put together before it is built, since the attachment paths, such as
                // Root.Pipeline.Pass.Input, contain the names of all parents. A frame can only run
                // after the build and initialization have bound the slots.
                m_root->AddChild(Ptr<Pass>(m_pipeline.get()));
                m_pipeline->AddChild(Ptr<Pass>(m_pass.get()), true);
                BuildAndInitialize(*m_root);
            }

            void Frame()
            {
                // A new builder for each call, so the attachments declared in one frame do not
                // meet those of the next under the same ids.
                TestFrameGraphBuilder builder;
                m_pass->FrameBegin(Pass::FramePrepareParams(&builder));
                m_pass->FrameEnd();
            }

            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VqTest::RecordingTrace m_trace;
            // Declared before m_pass and so destroyed after it, because the pass keeps a reference
            // to it.
            std::vector<std::string> m_log;
            Ptr<TestRootPass> m_root;
            Ptr<TestParentPass> m_pipeline;
            Ptr<LoggingPass> m_pass;
        };
    } // namespace

    TEST_F(PassFrameTest, FrameBeginDeclaresTheTransientAttachmentsUnderTheirPaths)
    {
        TestFrameGraphBuilder builder;
        m_pass->FrameBegin(Pass::FramePrepareParams(&builder));
        for (const char* id : { "Root.Pipeline.Pass.Input", "Root.Pipeline.Pass.Both", "Root.Pipeline.Pass.Output", "Root.Pipeline.Pass.Scratch" })
        {
            EXPECT_TRUE(builder.m_database.IsAttachmentValid(VQ::Name(id))) << id;
        }
        EXPECT_EQ(builder.m_database.GetImageDescriptor(VQ::Name("Root.Pipeline.Pass.Output")).m_size, VQ::RHI::Size(16, 16, 1));
        EXPECT_EQ(builder.m_database.GetBufferDescriptor(VQ::Name("Root.Pipeline.Pass.Scratch")).m_byteCount, 256u);
        EXPECT_EQ(m_log, std::vector<std::string>{ "pass" });
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(PassFrameTest, AnImportedAttachmentWithoutResourceIsReportedEveryFrame)
    {
        // The attachment now claims to be imported but has no resource to import. Two frames must
        // give two errors, so the pass does not remember that it has already complained.
        m_pass->GetOwnedAttachments()[0]->m_lifetime = VQ::RHI::AttachmentLifetimeType::Imported;
        Frame();
        Frame();
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Pass System: Can't import unknown resource type",
                                        "Pass System: Can't import unknown resource type" }));
    }

    TEST_F(PassFrameTest, ReadbacksRunBeforeThePassOnlyForInputOutputSlots)
    {
        auto early = std::make_shared<TestReadback>(m_log, true);
        EXPECT_TRUE(m_pass->ReadbackAttachment(early, 7, VQ::Name("Both"), PassAttachmentReadbackOption::Input));
        Frame();
        // The name is the attachment path, the index given in the request, the slot index and the
        // pass name: Both is slot 1, so request 7 becomes Both_7_1_Pass.
        EXPECT_EQ(m_log, (std::vector<std::string>{ "readback Root.Pipeline.Pass.Both_7_1_Pass", "pass" }));

        m_log.clear();
        auto forced = std::make_shared<TestReadback>(m_log, true);
        // An Output slot has no input content to read before the pass, so the Input option gives
        // way and the readback runs after it.
        EXPECT_TRUE(m_pass->ReadbackAttachment(forced, 7, VQ::Name("Output"), PassAttachmentReadbackOption::Input));
        Frame();
        EXPECT_EQ(m_log, (std::vector<std::string>{ "pass", "readback Root.Pipeline.Pass.Output_7_2_Pass" }));
        EXPECT_EQ(forced->m_attachment, m_pass->FindAttachment(VQ::Name("Output")).get());

        m_log.clear();
        Frame(); // readbacks are one-shot
        EXPECT_EQ(m_log, std::vector<std::string>{ "pass" });
    }

    TEST_F(PassFrameTest, ReadbacksOfOneFrameEachRunWhenTheyAsked)
    {
        struct Request
        {
            const char* m_slot;
            PassAttachmentReadbackOption m_option;
        };
        struct Case
        {
            const char* m_name;
            std::vector<Request> m_requests;
            std::vector<std::string> m_expected;
        };
        // The first number in each name is the request's position in the list. In the second case
        // request 0 is for Output and runs after the pass, while request 1 is for Both and runs
        // before it, so the log order is the reverse of the request order.
        const Case cases[] = {
            { "before, then after",
                { { "Both", PassAttachmentReadbackOption::Input }, { "Both", PassAttachmentReadbackOption::Output } },
                { "readback Root.Pipeline.Pass.Both_0_1_Pass", "pass", "readback Root.Pipeline.Pass.Both_1_1_Pass" } },
            { "an output, then an input-output before the pass",
                { { "Output", PassAttachmentReadbackOption::Input }, { "Both", PassAttachmentReadbackOption::Input } },
                { "readback Root.Pipeline.Pass.Both_1_1_Pass", "pass", "readback Root.Pipeline.Pass.Output_0_2_Pass" } },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            m_log.clear();
            // Holds the readbacks until the frame is over, so the result does not depend on the
            // pass keeping them alive.
            std::vector<std::shared_ptr<TestReadback>> readbacks;
            for (uint32_t index = 0; index < test.m_requests.size(); ++index)
            {
                readbacks.push_back(std::make_shared<TestReadback>(m_log, true));
                EXPECT_TRUE(m_pass->ReadbackAttachment(readbacks.back(), index, VQ::Name(test.m_requests[index].m_slot),
                    test.m_requests[index].m_option));
            }
            Frame();
            EXPECT_EQ(m_log, test.m_expected);
        }
    }

    TEST_F(PassFrameTest, RefusedAndMisdirectedReadbacksAreNotKept)
    {
        auto refused = std::make_shared<TestReadback>(m_log, false);
        // The pass hands on the readback's refusal as its own result and adds no warning.
        EXPECT_FALSE(m_pass->ReadbackAttachment(refused, 0, VQ::Name("Output")));
        EXPECT_TRUE(m_trace.Warnings().empty()) << "the readback reports its own reasons";

        auto lost = std::make_shared<TestReadback>(m_log, true);
        EXPECT_FALSE(m_pass->ReadbackAttachment(lost, 0, VQ::Name("Missing")));
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "Pass: ReadbackAttachment: failed to find slot [Missing] from pass [Root.Pipeline.Pass]" });
        EXPECT_EQ(lost->m_attachment, nullptr);
        // Had either failed request been kept, this frame would log a readback next to the pass.
        Frame();
        EXPECT_EQ(m_log, std::vector<std::string>{ "pass" });
    }

    TEST_F(PassFrameTest, ADisabledPassKeepsItsReadbacksUntilItRendersAgain)
    {
        auto readback = std::make_shared<TestReadback>(m_log, true);
        m_pass->ReadbackAttachment(readback, 0, VQ::Name("Output"));
        m_pass->SetEnabled(false);
        // This frame must neither run the readback nor use it up, or the enabled frame below would
        // log only the pass.
        Frame();
        EXPECT_TRUE(m_log.empty());
        m_pass->SetEnabled(true);
        Frame();
        EXPECT_EQ(m_log, (std::vector<std::string>{ "pass", "readback Root.Pipeline.Pass.Output_0_2_Pass" }));
    }

    TEST_F(PassFrameTest, AnAttachmentCopyRunsEveryFrameWhileItLives)
    {
        auto copy = std::make_shared<TestCopy>(m_log);
        m_pass->SetAttachmentCopy(copy);
        Frame();
        Frame();
        // Rebuilding the pass makes the copy drop its destination image once, which adds the
        // single "invalidate" after the two frames.
        m_pass->Reset();
        m_pass->Build(false);
        m_pass->Initialize();
        EXPECT_EQ(m_log, (std::vector<std::string>{ "pass", "copy", "pass", "copy", "invalidate" }));

        m_log.clear();
        // The test held the last owning reference, so the copy is gone from here on. The pass must
        // not keep it alive, and both the initialization step and the next frame have to cope with
        // its absence.
        copy.reset();
        m_pass->OnInitializationFinished();
        Frame();
        EXPECT_EQ(m_log, std::vector<std::string>{ "pass" });
        EXPECT_TRUE(m_trace.Errors().empty());
    }
} // namespace RpiTest

#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphInterface.h>
#include <Lumora/RHI/Scope.h>
#include <Lumora/RHI/ScopeAttachment.h>

namespace RpiTest
{
    namespace
    {
        using GraphBuilder = VqTest::Rhi::FrameGraphDatabaseBuilder;
    } // namespace

    TEST_F(PassFrameTest, BindingsAreDeclaredToTheScopeWithTheirSlotAccess)
    {
        struct Case
        {
            PassSlotType m_filter;
            std::vector<VQ::RHI::ScopeAttachmentAccess> m_accesses;
        };
        // Uninitialized works as no filter and lets all three slots through in slot order: Input
        // as Read, then Both and Output as Write. Filtering by Input leaves the first one only.
        const Case cases[] = {
            { PassSlotType::Uninitialized,
                { VQ::RHI::ScopeAttachmentAccess::Read, VQ::RHI::ScopeAttachmentAccess::Write, VQ::RHI::ScopeAttachmentAccess::Write } },
            { PassSlotType::Input, { VQ::RHI::ScopeAttachmentAccess::Read } },
        };
        for (const Case& c : cases)
        {
            // The graph refers to the scope until it is cleared, so the scope outlives it.
            VQ::RHI::Ptr<VQ::RHI::Scope> scope = VQ::RHI::Factory::Get().CreateScope();
            VQ::RHI::FrameGraph graph;
            graph.Begin();
            GraphBuilder builder(graph);
            // This has to come before the scope is declared: it enters the pass's attachments into
            // the graph through the builder, and the scope can only use attachments that the graph
            // knows.
            m_pass->FrameBegin(Pass::FramePrepareParams(&builder));
            m_pass->FrameEnd();

            scope->Init(VQ::Name("Scope"), VQ::RHI::HardwareQueueClass::Graphics);
            graph.BeginScope(*scope);
            // Called between BeginScope and EndScope, so that the attachments are recorded for
            // this scope.
            m_pass->DeclareAttachmentsToFrameGraph(VQ::RHI::FrameGraphInterface(graph), c.m_filter);
            graph.EndScope();

            std::vector<VQ::RHI::ScopeAttachmentAccess> accesses;
            for (const VQ::RHI::ScopeAttachment* attachment : scope->GetAttachments())
            {
                accesses.push_back(attachment->GetAccess());
                // The input slot is expected as a render target too, so only the access tells the
                // slots apart.
                EXPECT_EQ(attachment->GetUsage(), VQ::RHI::ScopeAttachmentUsage::RenderTarget);
            }
            // A render target that reads and writes is declared as written.
            EXPECT_EQ(accesses, c.m_accesses) << static_cast<int>(c.m_filter);
        }
    }
} // namespace RpiTest
