/*
 * Builds small pass trees from templates and checks how slots get their attachments, how a
 * connection changed at run time is kept across rebuilds, and what remains when a connected pass
 * goes. Templates describe slots, attachments and connections by name; a build resolves those
 * names to bindings, and updates then pass attachments along from binding to binding. Tests edit
 * the templates or the request first and build afterwards, since the names are resolved during the
 * build. Bindings refer to each other by plain pointers across passes and even across trees, so
 * removing a pass must clear the pointers into it. The last tests build single passes to check
 * limits on bindings, stored enum values that name nothing, and subpass inputs.
 */
#include <Tests/RPI/PassTestFixture.h>

#include <Lumora/RPI.Public/RenderPipeline.h>

#include <functional>

namespace RpiTest
{
    namespace
    {
        using VQ::RHI::ScopeAttachmentUsage;

        //! Root > Parent(ParentIn, ParentOut) > Producer(Out) and Consumer(In, Out, fallback In -> Out).
        class PassConnectionTest : public ::testing::Test
        {
        protected:
            // Prepares descriptions only and creates no pass, so a test can change a template or
            // the request before it calls BuildTree.
            void SetUp() override
            {
                m_parentTemplate = MakeTemplate("ParentT", "ParentPass");
                m_parentTemplate->m_slots = { MakeSlot("ParentIn", PassSlotType::Input), MakeSlot("ParentOut", PassSlotType::Output) };
                m_parentTemplate->m_imageAttachments = { MakeImage("Source", 64, 32) };
                // "This" names an attachment owned by the pass itself, while a child's name
                // reaches one of that child's slots. The parent's output is thus filled from
                // below, after the consumer has its own attachment.
                m_parentTemplate->m_connections = { MakeConnection("ParentIn", "This", "Source"), MakeConnection("ParentOut", "Consumer", "Out") };

                m_producerTemplate = MakeTemplate("ProducerT", "TestPass");
                m_producerTemplate->m_slots = { MakeSlot("In", PassSlotType::Input, ScopeAttachmentUsage::Shader),
                    MakeSlot("Out", PassSlotType::Output) };
                // The 1x1 size is only a start value. The size source replaces it with the parent
                // input's size at half width: 64 * 0.5 = 32 by 32.
                PassImageAttachmentDesc produced = MakeImage("Image", 1, 1);
                produced.m_sizeSource.m_source.m_pass = VQ::Name("Parent");
                produced.m_sizeSource.m_source.m_attachment = VQ::Name("ParentIn");
                produced.m_sizeSource.m_multipliers.m_widthMultiplier = 0.5f;
                m_producerTemplate->m_imageAttachments = { produced };
                m_producerTemplate->m_connections = { MakeConnection("In", "Parent", "ParentIn"), MakeConnection("Out", "This", "Image") };

                m_consumerTemplate = MakeTemplate("ConsumerT", "TestPass");
                m_consumerTemplate->m_slots = { MakeSlot("In", PassSlotType::Input), MakeSlot("Out", PassSlotType::Output) };
                m_consumerTemplate->m_imageAttachments = { MakeImage("Image", 8, 8) };
                m_consumerTemplate->m_connections = { MakeConnection("Out", "This", "Image") };
                // The fallback pairs the input with the output that shows it when the pass is
                // disabled. Without it a disabled consumer would keep handing on its own image.
                PassFallbackConnection fallback;
                fallback.m_inputSlotName = VQ::Name("In");
                fallback.m_outputSlotName = VQ::Name("Out");
                m_consumerTemplate->m_fallbackConnections = { fallback };
                // The descriptor is given this request's address, so it is a member and lives as
                // long as the passes the fixture holds. The input's connection stands here and not
                // in the template, which lets a pass made from the template alone leave it open.
                m_consumerRequest = MakeRequest("Consumer", "ConsumerT");
                m_consumerRequest.m_connections = { MakeConnection("In", "Producer", "Out") };
            }

            // May be called again within a test: each call makes new passes from the templates as
            // they are then and lets go of the fixture's handles on the earlier ones.
            void BuildTree(const char* parentName = "Parent")
            {
                m_root = TestRootPass::Create("Root");
                m_parent = TestParentPass::Create(MakeDescriptor(parentName, m_parentTemplate));
                m_producer = TestPass::Create(MakeDescriptor("Producer", m_producerTemplate));
                m_consumer = TestPass::Create(MakeDescriptor("Consumer", m_consumerTemplate, &m_consumerRequest));
                // The tree gets a handle of its own on the pass. The fixture keeps another, so a
                // pass removed from its parent lives on until the fixture's handle is dropped too.
                m_root->AddChild(Ptr<Pass>(m_parent.get()));
                m_parent->AddChild(Ptr<Pass>(m_producer.get()), true);
                m_parent->AddChild(Ptr<Pass>(m_consumer.get()), true);
                // Runs after all children are in place, because connections are looked up by pass
                // name and a missing sibling would be reported as an error.
                BuildAndInitialize(*m_root);
            }

            // The slot must exist, as the found binding is used without a check; the attachment
            // may be null. The result is a plain pointer that holds nothing alive, so compare it
            // before the next rebuild.
            PassAttachment* AttachmentOf(Pass& pass, const char* slot) { return pass.FindAttachmentBinding(VQ::Name(slot))->m_attachment.get(); }

            // The RHI is declared first and so destroyed last. The passes are declared at the end
            // and go before the trace, the templates and the request they were made from.
            VqTest::Rhi::TestRhiEnvironment m_rhi;
            VqTest::RecordingTrace m_trace;
            std::shared_ptr<PassTemplate> m_parentTemplate;
            std::shared_ptr<PassTemplate> m_producerTemplate;
            std::shared_ptr<PassTemplate> m_consumerTemplate;
            PassRequest m_consumerRequest;
            Ptr<TestRootPass> m_root;
            Ptr<TestParentPass> m_parent;
            Ptr<TestPass> m_producer;
            Ptr<TestPass> m_consumer;
        };
    } // namespace

    // One image enters through the parent's input and reaches the producer, whose output feeds the
    // consumer, whose output leaves through the parent. Comparing pointers shows that bindings
    // share one attachment and do not copy it.
    TEST_F(PassConnectionTest, AttachmentsFlowFromParentToChildrenAndBackOut)
    {
        BuildTree();
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
        PassAttachment* source = AttachmentOf(*m_parent, "ParentIn");
        ASSERT_NE(source, nullptr);
        // The id is the path of the owning pass plus the attachment's name, not the slot's:
        // "Root.Parent" and "Source", though it was found through ParentIn.
        EXPECT_EQ(source->GetAttachmentId(), VQ::Name("Root.Parent.Source"));
        EXPECT_EQ(AttachmentOf(*m_producer, "In"), source);

        PassAttachment* produced = AttachmentOf(*m_producer, "Out");
        ASSERT_NE(produced, nullptr);
        EXPECT_EQ(produced->GetAttachmentId(), VQ::Name("Root.Parent.Producer.Image"));
        EXPECT_EQ(produced->m_descriptor.m_imageDescriptor.m_size, VQ::RHI::Size(32, 32, 1)) << "sized after the parent's input";
        EXPECT_EQ(AttachmentOf(*m_consumer, "In"), produced);
        EXPECT_EQ(AttachmentOf(*m_parent, "ParentOut"), AttachmentOf(*m_consumer, "Out"));
        EXPECT_EQ(m_producer->GetPassState(), PassState::Idle);
    }

    // Disabling takes effect when the bindings are next updated, without a rebuild: the output
    // then shows what the input holds.
    TEST_F(PassConnectionTest, ADisabledPassHandsItsInputToItsOutput)
    {
        BuildTree();
        // Remembered before the pass is disabled, so the last check can tell that the same object
        // comes back and not a new one of the same shape.
        PassAttachment* own = AttachmentOf(*m_consumer, "Out");
        m_consumer->SetEnabled(false);
        // Updating from the root also reaches the parent, whose output reads the consumer's.
        // Updating the consumer alone would leave ParentOut on the old image.
        m_root->UpdateConnectedBindings();
        EXPECT_EQ(AttachmentOf(*m_consumer, "Out"), AttachmentOf(*m_producer, "Out"));
        EXPECT_EQ(AttachmentOf(*m_parent, "ParentOut"), AttachmentOf(*m_producer, "Out")) << "the passes after it see the input";
        m_consumer->SetEnabled(true);
        m_root->UpdateConnectedBindings();
        EXPECT_EQ(AttachmentOf(*m_consumer, "Out"), own);
    }

    // The template's default stage applies only to slots with shader usage that name no stage. The
    // producer's input asks for shader usage and gets it; its output does not and stays at Any.
    TEST_F(PassConnectionTest, ShaderSlotsWithoutAStageGetTheTemplatesDefault)
    {
        m_producerTemplate->m_defaultShaderAttachmentStage = VQ::RHI::ScopeAttachmentStage::ComputeShader;
        BuildTree();
        EXPECT_EQ(m_producer->FindAttachmentBinding(VQ::Name("In"))->m_scopeAttachmentStage, VQ::RHI::ScopeAttachmentStage::ComputeShader);
        EXPECT_EQ(m_producer->FindAttachmentBinding(VQ::Name("Out"))->m_scopeAttachmentStage, VQ::RHI::ScopeAttachmentStage::Any);
        EXPECT_EQ(m_producer->GetInputCount(), 1u);
        // Output indices count outputs only: "Out" is the second binding of the pass but output
        // number 0.
        EXPECT_EQ(&m_producer->GetOutputBinding(0), m_producer->FindAttachmentBinding(VQ::Name("Out")));
    }

    TEST_F(PassConnectionTest, BrokenConnectionsAreReportedAndLeaveTheSlotEmpty)
    {
        // The expected text must appear in the first error, and the count covers all of them. A
        // connection between siblings has to join an input to an output, while one to the parent
        // joins like to like, which is why an input to a sibling's input and an output to the
        // parent's input both mismatch.
        struct Case
        {
            PassConnection m_connection;
            PassSlotType m_slotType;
            const char* m_error;
            size_t m_count;
        };
        // A template connection is processed once for inputs and once for outputs: a missing local slot shows twice;
        // a target pass found without the binding also reports that the binding is missing.
        const Case cases[] = {
            { MakeConnection("Missing", "Producer", "Out"), PassSlotType::Input, "failed to find Local Slot.", 2 },
            { MakeConnection("Slot", "This", "Nothing"), PassSlotType::Input, "Current Pass doesn't own an attachment named [Nothing].", 2 },
            { MakeConnection("Slot", "Producer", "In"), PassSlotType::Input, "Slot Type Mismatch", 1 },
            { MakeConnection("Slot", "Nobody", "Out"), PassSlotType::Input, "Could not find target pass.", 1 },
            { MakeConnection("Slot", "Producer", "Nothing"), PassSlotType::Input, "Could not find binding on target.", 1 },
            { MakeConnection("Slot", "Parent", "ParentIn"), PassSlotType::Output, "Slot Type Mismatch", 1 },
            { MakeConnection("Slot", "PipelineGlobal", "Global"), PassSlotType::Input, "Pass doesn't have a valid pipeline pointer.", 2 },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            // Replaces the consumer's slots, so only "Slot" or the missing name can fail; "Out"
            // keeps a working connection and adds no errors.
            m_consumerTemplate->m_slots = { MakeSlot("Slot", c.m_slotType), MakeSlot("Out", PassSlotType::Output) };
            m_consumerTemplate->m_connections = { c.m_connection, MakeConnection("Out", "This", "Image") };
            // The fallback and the request's connection both name the slot "In", which no longer
            // exists. Left in place, they would report errors of their own and spoil the counts.
            m_consumerTemplate->m_fallbackConnections.clear();
            m_consumerRequest.m_connections.clear();
            BuildTree();
            const std::vector<std::string> errors = m_trace.Errors();
            // Ends the test on a wrong count, which also guards the reads of errors[0] that
            // follow, as each expected count is at least one.
            ASSERT_EQ(errors.size(), c.m_count) << c.m_error;
            EXPECT_NE(errors[0].find("Pass System: Pass::ProcessConnection Root.Parent.Consumer:"), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find(c.m_error), std::string::npos) << errors[0];
            if (const PassAttachmentBinding* slot = m_consumer->FindAttachmentBinding(VQ::Name("Slot")))
            {
                EXPECT_EQ(slot->m_attachment, nullptr) << c.m_error;
            }
        }
    }

    TEST_F(PassConnectionTest, FallbacksNeedAnInputAndAnOutput)
    {
        // A slot that is both input and output gives the fallback something that exists but has
        // the wrong type for either end.
        m_consumerTemplate->m_slots.push_back(MakeSlot("Both", PassSlotType::InputOutput));
        // Each pair breaks one rule: no such input, an output end that is not purely an output,
        // and an input end that is not purely an input. The expected texts below stand in the same
        // order.
        const std::pair<const char*, const char*> cases[][1] = { { { "Nope", "Out" } }, { { "In", "Both" } }, { { "Both", "Out" } } };
        const char* expected[] = { "failed to find input slot.", "Output doesn't have SlotType::Output.", "Input doesn't have SlotType::Input." };
        for (size_t index = 0; index < std::size(cases); ++index)
        {
            m_trace.Clear();
            // Rewrites the one fallback made in SetUp instead of adding to it, so each build has a
            // single faulty entry and reports exactly one error.
            m_consumerTemplate->m_fallbackConnections[0].m_inputSlotName = VQ::Name(cases[index][0].first);
            m_consumerTemplate->m_fallbackConnections[0].m_outputSlotName = VQ::Name(cases[index][0].second);
            BuildTree();
            ASSERT_EQ(m_trace.Errors().size(), 1u) << expected[index];
            EXPECT_NE(m_trace.Errors()[0].find(expected[index]), std::string::npos) << m_trace.Errors()[0];
            EXPECT_EQ(m_consumer->FindAttachmentBinding(VQ::Name("Out"))->m_fallbackBinding, nullptr);
        }
    }

    // A reference with only one of its two names is an error of form; one with both names that
    // leads nowhere is an error of lookup. A reference with neither is simply not used: the array
    // size source stays blank and adds no message.
    TEST_F(PassConnectionTest, AttachmentSourcesNeedBothNames)
    {
        m_producerTemplate->m_imageAttachments[0].m_formatSource.m_pass = VQ::Name("Parent");
        m_producerTemplate->m_imageAttachments[0].m_multisampleSource.m_pass = VQ::Name("Nobody");
        m_producerTemplate->m_imageAttachments[0].m_multisampleSource.m_attachment = VQ::Name("Out");
        BuildTree();
        EXPECT_EQ(m_trace.Errors(),
            (std::vector<std::string>{ "Pass: Invalid attachment reference (Pass [Parent], Attachment []). Both Pass and Attachment must be set.",
                "Pass: Pass [Root.Parent.Producer] could not find MultisampleSource (Pass [Nobody], Attachment [Out])" }));
    }

    // Request attachments are matched to the template's by name. A match takes the template
    // entry's position, and one without a match goes to the end, so the order of the others does
    // not shift.
    TEST_F(PassConnectionTest, ARequestAttachmentReplacesTheTemplatesInPlace)
    {
        m_consumerTemplate->m_imageAttachments.push_back(MakeImage("Second", 2, 2));
        m_consumerRequest.m_imageAttachmentOverrides = { MakeImage("Image", 100, 50), MakeImage("Third", 3, 3) };
        BuildTree();
        const PassAttachmentList& owned = m_consumer->GetOwnedAttachments();
        // Three entries and not four: the template brings Image and Second, the request replaces
        // Image and adds Third.
        ASSERT_EQ(owned.size(), 3u);
        EXPECT_EQ(owned[0]->m_name, VQ::Name("Image"));
        EXPECT_EQ(owned[0]->m_descriptor.m_imageDescriptor.m_size.m_width, 100u);
        EXPECT_EQ(owned[1]->m_name, VQ::Name("Second"));
        EXPECT_EQ(owned[2]->m_name, VQ::Name("Third"));
        // FindAttachment accepts a slot's name as well as an attachment's: "Out" leads through the
        // binding to the image connected to it, while "Third" belongs to no slot and is found by
        // its own name.
        EXPECT_EQ(m_consumer->FindAttachment(VQ::Name("Out")), owned[0]);
        EXPECT_EQ(m_consumer->FindAttachment(VQ::Name("Third")), owned[2]);
    }

    // The index counts the earlier bindings of the same pass on the same attachment. A, B and C
    // share the producer's image and get 0, 1 and 2; "Other" is on another image, so its count
    // starts at 0 again.
    TEST_F(PassConnectionTest, BindingsOnOneAttachmentAreNumberedInOrder)
    {
        m_consumerTemplate->m_slots = { MakeSlot("A", PassSlotType::Input), MakeSlot("B", PassSlotType::Input), MakeSlot("C", PassSlotType::Input),
            MakeSlot("Other", PassSlotType::Output) };
        m_consumerTemplate->m_connections = { MakeConnection("Other", "This", "Image") };
        m_consumerTemplate->m_fallbackConnections.clear();
        m_consumerRequest.m_connections = { MakeConnection("A", "Producer", "Out"), MakeConnection("B", "Producer", "Out"),
            MakeConnection("C", "Producer", "Out") };
        BuildTree();
        const PassAttachmentBindingList& bindings = m_consumer->GetAttachmentBindings();
        EXPECT_EQ(bindings[0].m_attachmentUsageIndex, 0);
        EXPECT_EQ(bindings[1].m_attachmentUsageIndex, 1);
        EXPECT_EQ(bindings[2].m_attachmentUsageIndex, 2);
        EXPECT_EQ(bindings[3].m_attachmentUsageIndex, 0);
    }

    // A change works at once on the live binding and is also recorded for later builds. A second
    // change of the same slot must replace the record of the first and not stand beside it.
    TEST_F(PassConnectionTest, ChangeConnectionRepointsTheSlotAndRecordsItOnce)
    {
        m_parentTemplate->m_slots.push_back(MakeSlot("ParentAux", PassSlotType::Input));
        m_parentTemplate->m_imageAttachments.push_back(MakeImage("Aux", 4, 4));
        m_parentTemplate->m_connections.push_back(MakeConnection("ParentAux", "This", "Aux"));
        BuildTree();
        m_consumer->ChangeConnection(VQ::Name("In"), VQ::Name("Parent"), VQ::Name("ParentIn"), nullptr);
        EXPECT_EQ(AttachmentOf(*m_consumer, "In"), AttachmentOf(*m_parent, "ParentIn"));
        // Leaves the slot on a target different from both the request's connection and the first
        // change, so the check after the rebuild shows which of the three was used.
        m_consumer->ChangeConnection(VQ::Name("In"), VQ::Name("Parent"), VQ::Name("ParentAux"), nullptr);
        EXPECT_EQ(AttachmentOf(*m_consumer, "In"), AttachmentOf(*m_parent, "ParentAux"));

        // The recorded connection survives a rebuild.
        m_root->Reset();
        // The build resolves the connections by name again, so the slot can only come back to
        // ParentAux through the recorded change; the request still names the producer.
        BuildAndInitialize(*m_root);
        EXPECT_EQ(AttachmentOf(*m_consumer, "In"), AttachmentOf(*m_parent, "ParentAux"));

        // A target that cannot be found raises an assert and the slot keeps the attachment it had.
        m_consumer->ChangeConnection(VQ::Name("In"), VQ::Name("Nobody"), VQ::Name("Out"), nullptr);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Pass Nobody not found." });
        EXPECT_EQ(AttachmentOf(*m_consumer, "In"), AttachmentOf(*m_parent, "ParentAux"));
    }

    TEST_F(PassConnectionTest, AChangedConnectionToTheParentOrAPipelineGlobalSurvivesARebuild)
    {
        // The targets are named through keywords; the passes behind them have names of their own.
        m_parentTemplate->m_slots.push_back(MakeSlot("ParentAux", PassSlotType::Input));
        m_parentTemplate->m_imageAttachments.push_back(MakeImage("Aux", 4, 4));
        m_parentTemplate->m_connections.push_back(MakeConnection("ParentAux", "This", "Aux"));
        // The producer publishes its output under a name for the whole pipeline. The publication
        // sits in the template's pass data, so it is made again at each build of the producer.
        auto publishData = std::make_shared<PassData>();
        PipelineGlobalConnection global;
        global.m_globalName = VQ::Name("SharedImage");
        global.m_slot = VQ::Name("Out");
        publishData->m_pipelineGlobalConnections = { global };
        m_producerTemplate->m_passData = publishData;

        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "Pipeline";
        RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);
        const auto root = pipeline->GetRootPass();
        // The parent is called "Lighting", so the keyword "Parent" matches no pass by name. A
        // record that confused the keyword with a real name would fail to resolve at the next
        // build.
        m_parent = TestParentPass::Create(MakeDescriptor("Lighting", m_parentTemplate));
        m_producer = TestPass::Create(MakeDescriptor("Producer", m_producerTemplate));
        m_consumer = TestPass::Create(MakeDescriptor("Consumer", m_consumerTemplate, &m_consumerRequest));
        BuildAndInitialize(*root);
        root->AddChild(Ptr<Pass>(m_parent.get()), true);
        m_parent->AddChild(Ptr<Pass>(m_producer.get()), true);
        m_parent->AddChild(Ptr<Pass>(m_consumer.get()), true);
        root->Reset();
        BuildAndInitialize(*root);
        // Confirms the starting point: the request's connection is in force, so the changes below
        // have something to replace.
        ASSERT_EQ(AttachmentOf(*m_consumer, "In"), AttachmentOf(*m_producer, "Out"));
        m_trace.Clear();

        struct Case
        {
            const char* m_pass;
            const char* m_attachment;
            // A function and not a pointer, because the loop rebuilds the tree: the expected
            // attachment has to be looked up again each time, after the build.
            std::function<PassAttachment*()> m_expected;
        };
        const Case cases[] = {
            { "Parent", "ParentAux", [this] { return AttachmentOf(*m_parent, "ParentAux"); } },
            { "PipelineGlobal", "SharedImage", [this] { return AttachmentOf(*m_producer, "Out"); } },
        };
        for (const Case& c : cases)
        {
            // The pipeline is handed in because global names are looked up there; the tests that
            // name only passes give null instead.
            m_consumer->ChangeConnection(VQ::Name("In"), VQ::Name(c.m_pass), VQ::Name(c.m_attachment), pipeline.get());
            // A change may be applied at once or queue the pass for a rebuild. Building only in
            // the second case lets the next check hold for both ways.
            if (m_consumer->GetQueueState() != PassQueueState::NoQueue)
            {
                BuildAndInitialize(*root);
            }
            // Must come before the comparison, since two null attachments would compare equal and
            // make the case pass without a connection.
            ASSERT_NE(c.m_expected(), nullptr) << c.m_pass;
            EXPECT_EQ(AttachmentOf(*m_consumer, "In"), c.m_expected()) << c.m_pass;
            root->Reset();
            BuildAndInitialize(*root);
            // The first comparison covers the live change; this one, after a reset and a build,
            // covers the record of it.
            EXPECT_EQ(AttachmentOf(*m_consumer, "In"), c.m_expected()) << c.m_pass << ", after a rebuild";
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{}) << c.m_pass;
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{}) << c.m_pass;
        }
    }

    // Two special targets: the pass's own slot, which connects at once, and a slot the target pass
    // does not have, which is left for a rebuild and not reported by an assert.
    TEST_F(PassConnectionTest, ChangeConnectionWithinThePassOrToAMissingSlotQueuesARebuild)
    {
        BuildTree();
        // The input now shows the pass's own output. Before this it held the producer's image, so
        // equal attachments mean the change took hold.
        m_consumer->ChangeConnection(VQ::Name("In"), VQ::Name("This"), VQ::Name("Out"), nullptr);
        EXPECT_EQ(AttachmentOf(*m_consumer, "In"), AttachmentOf(*m_consumer, "Out"));
        EXPECT_TRUE(m_trace.Asserts().empty());

        // Recorded under the pass's own name, the change survives a rebuild as every other one does.
        m_root->Reset();
        BuildAndInitialize(*m_root);
        // Checked for null first, because two empty slots would satisfy the equality below.
        EXPECT_NE(AttachmentOf(*m_consumer, "In"), nullptr);
        EXPECT_EQ(AttachmentOf(*m_consumer, "In"), AttachmentOf(*m_consumer, "Out"));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});

        // The pass has to be idle for the following checks to mean anything: Queued must be the
        // result of the change and not left over from the rebuild.
        ASSERT_EQ(m_consumer->GetPassState(), PassState::Idle);
        // This form takes the target pass itself, so no pass name is looked up, and only the slot
        // can be missing.
        m_consumer->ChangeConnection(VQ::Name("In"), m_producer.get(), VQ::Name("NotYet"));
        EXPECT_EQ(m_consumer->GetQueueState(), PassQueueState::QueuedForBuildAndInitialization);
        EXPECT_EQ(m_consumer->GetPassState(), PassState::Queued);
    }

    // A pass reset before it leaves has no live bindings, but its sibling is still connected to the one it kept.
    TEST_F(PassConnectionTest, APassResetBeforeItLeavesIsCutFromThePassesConnectedToIt)
    {
        // The consumer's input is connected to the producer's output. That link must be found and
        // cut even though the producer reports no bindings by the time it leaves.
        BuildTree();
        ASSERT_EQ(AttachmentOf(*m_consumer, "In"), AttachmentOf(*m_producer, "Out"));
        m_producer->Reset();
        // The condition this test is about: anything that walks only the live bindings would now
        // find none to disconnect.
        ASSERT_EQ(m_producer->GetAttachmentBindingCount(), 0u);
        m_parent->RemoveChild(Ptr<Pass>(m_producer.get()));
        // Drops the fixture's handle after the parent has let go, so the pass and the bindings it
        // kept can be freed before the consumer is looked at.
        m_producer = nullptr;
        EXPECT_EQ(m_consumer->FindAttachmentBinding(VQ::Name("In"))->m_connectedBinding, nullptr);
        EXPECT_EQ(m_consumer->GetQueueState(), PassQueueState::QueuedForBuildAndInitialization);
        // No expectation follows, because the call itself is the check: a pointer left from the
        // removed producer would be followed here.
        m_consumer->UpdateConnectedBindings();
    }

    // Two passes under the root of a hierarchy, with no connection between them: one sizes an attachment of its own
    // after the other's output. The root rebuilds nothing when a child goes, and the one that goes takes the binding
    // the size was read from.
    TEST_F(PassConnectionTest, AnAttachmentSizedAfterAPassThatGoesKeepsNoLinkIntoIt)
    {
        std::shared_ptr<PassTemplate> sourceTemplate = MakeTemplate("SourceT", "TestPass");
        sourceTemplate->m_slots = { MakeSlot("Out", PassSlotType::Output) };
        sourceTemplate->m_imageAttachments = { MakeImage("Image", 40, 20) };
        sourceTemplate->m_connections = { MakeConnection("Out", "This", "Image") };
        std::shared_ptr<PassTemplate> sizedTemplate = MakeTemplate("SizedT", "TestPass");
        // No input slot at all: the only ties to the other pass are the source references of the
        // attachment, so cutting connected bindings would not be enough.
        sizedTemplate->m_slots = { MakeSlot("Out", PassSlotType::Output) };
        PassImageAttachmentDesc sized = MakeImage("Image", 1, 1);
        // Walks pointers to the four references inside the description and fills each with the
        // same target. This has to happen before the description is copied into the template
        // below.
        for (PassAttachmentRef* source : { &sized.m_sizeSource.m_source, &sized.m_formatSource, &sized.m_multisampleSource, &sized.m_arraySizeSource })
        {
            source->m_pass = VQ::Name("Source");
            source->m_attachment = VQ::Name("Out");
        }
        sizedTemplate->m_imageAttachments = { sized };
        sizedTemplate->m_connections = { MakeConnection("Out", "This", "Image") };

        Ptr<TestRootPass> root = TestRootPass::Create("Root");
        Ptr<TestPass> source = TestPass::Create(MakeDescriptor("Source", sourceTemplate));
        Ptr<TestPass> sizedPass = TestPass::Create(MakeDescriptor("Sized", sizedTemplate));
        root->AddChild(Ptr<Pass>(source.get()));
        root->AddChild(Ptr<Pass>(sizedPass.get()));
        BuildAndInitialize(*root);
        ASSERT_EQ(sizedPass->GetOwnedAttachments().size(), 1u);
        // Holds the attachment itself, so its source pointers can be read after the other pass is
        // gone.
        const Ptr<PassAttachment> attachment = sizedPass->GetOwnedAttachments()[0];
        const PassAttachmentBinding* output = source->FindAttachmentBinding(VQ::Name("Out"));
        // The name "Source" was resolved to the address of the other pass's live binding, which is
        // exactly what would dangle once that pass is freed.
        ASSERT_EQ(attachment->m_sizeSource, output);
        EXPECT_EQ(attachment->m_descriptor.m_imageDescriptor.m_size.m_width, 40u);

        root->RemoveChild(Ptr<Pass>(source.get()));
        // The last handle of the test goes here, after the root's. Checking while a handle is
        // still held would only show an outdated link, not one into freed bindings.
        source = nullptr;
        for (const PassAttachmentBinding* link :
            { attachment->m_sizeSource, attachment->m_formatSource, attachment->m_multisampleSource, attachment->m_arraySizeSource })
        {
            EXPECT_EQ(link, nullptr) << "still points into the pass that went";
        }
        // The pass is queued although it had no connection to the one that went: losing a size
        // source is reason enough to resolve its references again.
        EXPECT_EQ(sizedPass->GetQueueState(), PassQueueState::QueuedForBuildAndInitialization);
        // A frame before the rebuild reads its sources again.
        sizedPass->UpdateOwnedAttachments();
        EXPECT_EQ(attachment->m_descriptor.m_imageDescriptor.m_size.m_width, 40u) << "the size last read is kept";
    }

    // A pass of another tree, connected to at run time, goes with its bindings; the attachment the connected pass
    // still holds from it was sized after one of them, and the connected pass sizes its own after that attachment.
    TEST_F(PassConnectionTest, AnAttachmentHeldFromAPassOfAnotherTreeThatGoesKeepsNoLinkIntoIt)
    {
        std::shared_ptr<PassTemplate> sourceTemplate = MakeTemplate("FarT", "TestPass");
        sourceTemplate->m_slots = { MakeSlot("In", PassSlotType::Input), MakeSlot("Out", PassSlotType::Output) };
        PassImageAttachmentDesc far = MakeImage("Image", 1, 1);
        // The far image is sized after its own pass's input, so the attachment carries a pointer
        // into the pass that owns it. That input has no connection, and the pointer matters here,
        // not a size.
        far.m_sizeSource.m_source.m_pass = VQ::Name("This");
        far.m_sizeSource.m_source.m_attachment = VQ::Name("In");
        sourceTemplate->m_imageAttachments = { far };
        sourceTemplate->m_connections = { MakeConnection("Out", "This", "Image") };
        std::shared_ptr<PassTemplate> nearTemplate = MakeTemplate("NearT", "TestPass");
        nearTemplate->m_slots = { MakeSlot("In", PassSlotType::Input), MakeSlot("Out", PassSlotType::Output) };
        PassImageAttachmentDesc sized = MakeImage("Image", 1, 1);
        // The near image is sized after its own input as well. Once connected, the chain runs from
        // the near image to the near input, the held far image and the far input.
        sized.m_sizeSource.m_source.m_pass = VQ::Name("This");
        sized.m_sizeSource.m_source.m_attachment = VQ::Name("In");
        nearTemplate->m_imageAttachments = { sized };
        nearTemplate->m_connections = { MakeConnection("Out", "This", "Image") };

        Ptr<TestRootPass> nearRoot = TestRootPass::Create("NearRoot");
        Ptr<TestPass> nearPass = TestPass::Create(MakeDescriptor("Near", nearTemplate));
        nearRoot->AddChild(Ptr<Pass>(nearPass.get()));
        BuildAndInitialize(*nearRoot);
        Ptr<TestRootPass> farRoot = TestRootPass::Create("FarRoot");
        Ptr<TestPass> farPass = TestPass::Create(MakeDescriptor("Far", sourceTemplate));
        farRoot->AddChild(Ptr<Pass>(farPass.get()));
        BuildAndInitialize(*farRoot);
        nearPass->ChangeConnection(VQ::Name("In"), farPass.get(), VQ::Name("Out"));
        // A counted handle: the attachment outlives its pass, and with it any source pointer that
        // was not cleared.
        const Ptr<PassAttachment> held = nearPass->FindAttachmentBinding(VQ::Name("In"))->m_attachment;
        ASSERT_EQ(held.get(), farPass->FindAttachmentBinding(VQ::Name("Out"))->m_attachment.get());
        // Establishes the link at risk, so the null expected later is a change and not the state
        // it began with.
        ASSERT_EQ(held->m_sizeSource, farPass->FindAttachmentBinding(VQ::Name("In")));

        farRoot->RemoveChild(Ptr<Pass>(farPass.get()));
        farPass = nullptr;
        EXPECT_EQ(held->m_sizeSource, nullptr) << "the held attachment still points into the pass that went";
        // A frame before the rebuild follows the held attachment's source.
        nearPass->UpdateOwnedAttachments();
    }

    // A connection made at run time to a pass of another tree is beyond the reach of that tree's removals: the pass
    // that goes must not leave the connected one pointing into its freed bindings, whichever of the two goes first.
    TEST_F(PassConnectionTest, AConnectionIntoAnotherTreeEndsWithEitherPass)
    {
        // Both orders are run from a fresh tree, because the link is known at both ends: the
        // target must clear the pointer into itself, and a connected pass that goes must leave
        // nothing for the target to come back to.
        for (const bool targetGoesFirst : { true, false })
        {
            SCOPED_TRACE(targetGoesFirst ? "the target goes first" : "the connected pass goes first");
            BuildTree();
            Ptr<TestRootPass> otherRoot = TestRootPass::Create("OtherRoot");
            // Made without the request, so its input stays unconnected. Only its output matters,
            // and that has the template's own image.
            Ptr<TestPass> elsewhere = TestPass::Create(MakeDescriptor("Elsewhere", m_consumerTemplate));
            otherRoot->AddChild(Ptr<Pass>(elsewhere.get()));
            BuildAndInitialize(*otherRoot);
            m_consumer->ChangeConnection(VQ::Name("In"), elsewhere.get(), VQ::Name("Out"));
            // Valid only while the other pass lives, so it is compared here and not used after the
            // removal.
            const PassAttachmentBinding* target = elsewhere->FindAttachmentBinding(VQ::Name("Out"));
            ASSERT_EQ(m_consumer->FindAttachmentBinding(VQ::Name("In"))->m_connectedBinding, target);
            ASSERT_EQ(AttachmentOf(*m_consumer, "In"), AttachmentOf(*elsewhere, "Out"));
            if (targetGoesFirst)
            {
                otherRoot->RemoveChild(Ptr<Pass>(elsewhere.get()));
                elsewhere = nullptr;
                // The other tree's root knows nothing of the consumer, so the departing pass has
                // to reach it through the connection itself.
                EXPECT_EQ(m_consumer->FindAttachmentBinding(VQ::Name("In"))->m_connectedBinding, nullptr);
                EXPECT_EQ(m_consumer->GetQueueState(), PassQueueState::QueuedForBuildAndInitialization);
                // As an update may come before the queued rebuild, it must cope with an input that
                // has lost its connection.
                m_consumer->UpdateConnectedBindings();
                m_root->Reset();
                BuildAndInitialize(*m_root);
                // The run-time target is gone, and the rebuild falls back on the connection in the
                // request, which names the producer by name and still resolves.
                EXPECT_EQ(AttachmentOf(*m_consumer, "In"), AttachmentOf(*m_producer, "Out")) << "the kept connection again";
            }
            else
            {
                // Drops the handles on the consumer's side before the target is removed. The
                // consumer has one in the tree and one in the fixture, and both must go for it to
                // be freed.
                m_root = nullptr;
                m_parent = nullptr;
                m_consumer = nullptr;
                // The target leaves after the consumer is gone. Nothing is expected of it but to
                // finish; a stored pointer to the consumer would be followed here.
                otherRoot->RemoveChild(Ptr<Pass>(elsewhere.get()));
                elsewhere = nullptr;
            }
        }
    }

    // The producer is made from its template alone: a change of its connections has no request to come from, and
    // must survive a rebuild all the same.
    TEST_F(PassConnectionTest, AChangedConnectionOfAPassMadeWithoutARequestSurvivesARebuild)
    {
        BuildTree();
        // The premise of the test: BuildTree gives the producer a descriptor with no request, so
        // there is no request's connection list to write the change into.
        ASSERT_FALSE(m_producer->IsCreatedFromRequest());
        ASSERT_EQ(AttachmentOf(*m_producer, "In"), AttachmentOf(*m_parent, "ParentIn"));
        m_producer->ChangeConnection(VQ::Name("In"), VQ::Name("This"), VQ::Name("Out"), nullptr);
        EXPECT_EQ(AttachmentOf(*m_producer, "In"), AttachmentOf(*m_producer, "Out"));

        // Two rounds, because a record that the first rebuild used up would pass the first check
        // and be lost at the second.
        for (int rebuild = 1; rebuild <= 2; ++rebuild)
        {
            m_root->Reset();
            BuildAndInitialize(*m_root);
            ASSERT_NE(AttachmentOf(*m_producer, "In"), nullptr) << rebuild;
            EXPECT_EQ(AttachmentOf(*m_producer, "In"), AttachmentOf(*m_producer, "Out")) << rebuild << ": the change was lost";
        }
        // Recording the change must not turn the pass into one made from a request, since that
        // property is visible to callers.
        EXPECT_FALSE(m_producer->IsCreatedFromRequest()) << "the pass still has no request of its own";
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{});
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // The first pipeline given to a pass is accepted silently. A second, different one raises an
    // assert but still replaces the first, so the caller sees the new pipeline afterwards.
    TEST_F(PassConnectionTest, MovingAPassToAnotherPipelineIsReportedAndTaken)
    {
        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "First";
        RenderPipelinePtr first = RenderPipeline::CreateRenderPipeline(descriptor);
        descriptor.m_name = "Second";
        RenderPipelinePtr second = RenderPipeline::CreateRenderPipeline(descriptor);
        Ptr<TestPass> pass = TestPass::Create(PassDescriptor(VQ::Name("Pass")));
        pass->SetRenderPipeline(first.get());
        EXPECT_TRUE(m_trace.Asserts().empty());
        pass->SetRenderPipeline(second.get());
        EXPECT_EQ(m_trace.Asserts(),
            std::vector<std::string>{ "Switching passes between pipelines is not supported and may result in undefined behavior" });
        EXPECT_EQ(pass->GetRenderPipeline(), second.get());
    }

    TEST_F(PassConnectionTest, PipelineGlobalConnectionsArePublishedAndFound)
    {
        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "Pipeline";
        RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);

        auto publishData = std::make_shared<PassData>();
        PipelineGlobalConnection global;
        global.m_globalName = VQ::Name("SharedImage");
        global.m_slot = VQ::Name("Out");
        publishData->m_pipelineGlobalConnections = { global };
        m_producerTemplate->m_passData = publishData;
        // Replaces the request's connection to the producer, so the input can get the producer's
        // image only through the global name.
        m_consumerRequest.m_connections = { MakeConnection("In", "PipelineGlobal", "SharedImage") };

        m_parent = TestParentPass::Create(MakeDescriptor("Parent", m_parentTemplate));
        m_producer = TestPass::Create(MakeDescriptor("Producer", m_producerTemplate));
        m_consumer = TestPass::Create(MakeDescriptor("Consumer", m_consumerTemplate, &m_consumerRequest));
        // The root creates its (no) children at its first build; the ones added afterwards are kept.
        BuildAndInitialize(*pipeline->GetRootPass());
        pipeline->GetRootPass()->AddChild(Ptr<Pass>(m_parent.get()), true);
        m_parent->AddChild(Ptr<Pass>(m_producer.get()), true);
        m_parent->AddChild(Ptr<Pass>(m_consumer.get()), true);
        pipeline->GetRootPass()->Reset();
        // This second build is the one that matters: it runs with the children in the tree, so the
        // producer publishes its output and the consumer looks it up.
        BuildAndInitialize(*pipeline->GetRootPass());

        const PipelineGlobalBinding* published = pipeline->GetPipelineGlobalConnection(VQ::Name("SharedImage"));
        ASSERT_NE(published, nullptr);
        // The entry records the publishing pass, not only the binding, so the pipeline can tell
        // whose entries to withdraw.
        EXPECT_EQ(published->m_pass, m_producer.get());
        EXPECT_TRUE(m_producer->HasGlobalConnections());
        EXPECT_EQ(AttachmentOf(*m_consumer, "In"), AttachmentOf(*m_producer, "Out"));

        // Leaving the tree withdraws the publication. The test still holds the producer, so this
        // is due to the removal and not to its destruction.
        m_producer->RemoveFromParent();
        EXPECT_EQ(pipeline->GetPipelineGlobalConnection(VQ::Name("SharedImage")), nullptr);
    }
} // namespace RpiTest

namespace RpiTest
{
    // A pass holds at most 256 bindings; further slots are dropped with an error each. Reading
    // past the end gives back a binding all the same, together with an assert.
    TEST(PassBindingLimitsTest, IndicesPastTheEndAndBindingsPastTwoHundredFiftySixAreRefused)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        auto passTemplate = MakeTemplate("T", "TestPass");
        // 258 slots are two more than fit, so 256 bindings and two errors must result. One extra
        // slot could not tell an error per slot from a single error for the lot.
        for (int index = 0; index < 258; ++index)
        {
            passTemplate->m_slots.push_back(MakeSlot(("Slot" + std::to_string(index)).c_str(), PassSlotType::Output));
        }
        Ptr<TestPass> pass = TestPass::Create(MakeDescriptor("Pass", passTemplate));
        pass->Build(false);
        EXPECT_EQ(pass->GetAttachmentBindingCount(), 256u);
        EXPECT_EQ(trace.Errors().size(), 2u);

        EXPECT_EQ(pass->GetInputCount(), 0u);
        // With no inputs there is no last one to give back, so index 0 yields an empty binding
        // without a name.
        PassAttachmentBinding& none = pass->GetInputBinding(0);
        EXPECT_TRUE(none.m_name.IsEmpty());
        // Index 300 gives back the last output, number 255. That index is itself valid, so of the
        // two asserts expected below one is for this read and one for the empty input list.
        EXPECT_EQ(&pass->GetOutputBinding(300), &pass->GetOutputBinding(255));
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Index out of bounds.", "Index out of bounds." }));
    }

    // Stored enums are read as any number: a slot type that names no type would hand the frame graph an access that
    // names none (and the connection walk would shift a bit by it), a usage or a load or store action that names
    // none would reach the frame graph and the back end as it is.
    TEST(PassBindingLimitsTest, SlotsHoldingValuesThatNameNoValueAreLeftOutWithAnError)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        VqTest::RecordingTrace trace;
        using VQ::RHI::AttachmentLoadAction;
        using VQ::RHI::AttachmentStoreAction;
        // Each case sets one field to a number through a cast, as a loaded file could. The field's
        // label is also part of the expected message, so it must match the text the pass writes.
        const struct
        {
            const char* m_field;
            uint32_t m_value;
            std::function<void(PassSlot&, uint32_t)> m_set;
        } cases[] = {
            { "slot type", 0, [](PassSlot& slot, uint32_t value) { slot.m_slotType = static_cast<PassSlotType>(value); } },
            { "slot type", 5, [](PassSlot& slot, uint32_t value) { slot.m_slotType = static_cast<PassSlotType>(value); } },
            { "slot type", 0xFFFFFFFFu, [](PassSlot& slot, uint32_t value) { slot.m_slotType = static_cast<PassSlotType>(value); } },
            { "scope attachment usage", 11,
                [](PassSlot& slot, uint32_t value) { slot.m_scopeAttachmentUsage = static_cast<ScopeAttachmentUsage>(value); } },
            { "scope attachment usage", 99,
                [](PassSlot& slot, uint32_t value) { slot.m_scopeAttachmentUsage = static_cast<ScopeAttachmentUsage>(value); } },
            { "load action", 4,
                [](PassSlot& slot, uint32_t value) { slot.m_loadStoreAction.m_loadAction = static_cast<AttachmentLoadAction>(value); } },
            { "store action", 3,
                [](PassSlot& slot, uint32_t value) { slot.m_loadStoreAction.m_storeAction = static_cast<AttachmentStoreAction>(value); } },
            { "stencil load action", 255,
                [](PassSlot& slot, uint32_t value) { slot.m_loadStoreAction.m_loadActionStencil = static_cast<AttachmentLoadAction>(value); } },
            { "stencil store action", 9,
                [](PassSlot& slot, uint32_t value) { slot.m_loadStoreAction.m_storeActionStencil = static_cast<AttachmentStoreAction>(value); } },
        };
        auto passTemplate = MakeTemplate("T", "TestPass");
        std::vector<std::string> expected;
        for (size_t index = 0; index < std::size(cases); ++index)
        {
            // The numbered name ties each error to its case and keeps the slots apart in the list.
            const std::string name = "Bad" + std::to_string(index);
            PassSlot slot = MakeSlot(name.c_str(), PassSlotType::Output);
            // The slot is well formed before this line, so the one value written here is the only
            // reason for leaving it out.
            cases[index].m_set(slot, cases[index].m_value);
            passTemplate->m_slots.push_back(slot);
            // Messages are collected in the order of the slots, and the final comparison is of
            // whole lists: one error per faulty slot, none missing and none for the slots added
            // after them.
            expected.push_back("Pass System: Pass [Pass]: slot [" + name + "] holds the " + cases[index].m_field + " " +
                               std::to_string(cases[index].m_value) + ", which names no value; it is left out");
        }
        // These values are unusual but do name something. They guard against a check that is one
        // too strict at the upper end.
        PassSlot last = MakeSlot("In", PassSlotType::Input, ScopeAttachmentUsage::ShadingRate);
        last.m_loadStoreAction.m_loadAction = AttachmentLoadAction::None;
        last.m_loadStoreAction.m_storeActionStencil = AttachmentStoreAction::None;
        passTemplate->m_slots.push_back(last);
        // Fields not yet set are let through: an unset slot is not a faulty one. It becomes a
        // binding but counts as neither input nor output, hence 2 bindings, 1 input and 0 outputs
        // below.
        passTemplate->m_slots.push_back(MakeSlot("Unset", PassSlotType::Uninitialized, ScopeAttachmentUsage::Uninitialized));
        Ptr<TestPass> pass = TestPass::Create(MakeDescriptor("Pass", passTemplate));
        pass->Build(false);
        EXPECT_EQ(pass->GetAttachmentBindingCount(), 2u) << "the slots holding each field's last value, and those not yet set, stay";
        EXPECT_EQ(pass->GetInputCount(), 1u);
        EXPECT_EQ(pass->GetOutputCount(), 0u);
        EXPECT_NE(pass->FindAttachmentBinding(VQ::Name("Unset")), nullptr);
        EXPECT_EQ(trace.Errors(), expected);
    }
} // namespace RpiTest

#include <RHI/TestDevice.h>

namespace RpiTest
{
    // A subpass input stays one only if the device supports it for this aspect and the pipeline
    // allows merging; otherwise the build turns the slot into an ordinary shader input.
    TEST(PassSubpassInputTest, SubpassInputsStayOnlyWhereDeviceAndPipelineSupportThem)
    {
        VqTest::Rhi::TestRhiEnvironment rhi;
        // Switched on for all cases, so that only the device support and the pipeline's setting
        // decide the outcome.
        rhi.System().m_canMergeSubpasses = true;
        VqTest::RecordingTrace trace;

        auto passTemplate = MakeTemplate("T", "TestPass");
        PassSlot depthInput = MakeSlot("Depth", PassSlotType::Input, VQ::RHI::ScopeAttachmentUsage::SubpassInput);
        depthInput.m_imageViewDesc = std::make_shared<VQ::RHI::ImageViewDescriptor>();
        // The depth aspect raises the demand on the device: in the cases below a support value of
        // 2 keeps the subpass input, while 1 does not.
        depthInput.m_imageViewDesc->m_aspectFlags = VQ::RHI::ImageAspectFlags::Depth;
        passTemplate->m_slots = { depthInput };

        struct Case
        {
            uint32_t m_deviceSupport;
            bool m_pipelineMerges;
            bool m_staysSubpassInput;
        };
        // Only the first case meets both conditions. The second and the last lower the device
        // support and the third turns off merging, so each condition is seen to fail on its own.
        const Case cases[] = { { 2, true, true }, { 1, true, false }, { 2, false, false }, { 0, true, false } };
        for (const Case& c : cases)
        {
            VQ::RHI::DeviceFeatures features;
            features.m_subpassInputSupport = c.m_deviceSupport;
            // The features have to be set before the pass is built, because the build reads them
            // when it settles each slot's usage.
            static_cast<VqTest::Rhi::TestDevice&>(rhi.Device(0)).SetFeatures(features);
            RenderPipelineDescriptor descriptor;
            descriptor.m_name = "Pipeline";
            descriptor.m_allowSubpassMerging = c.m_pipelineMerges;
            RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);

            Ptr<TestPass> pass = TestPass::Create(MakeDescriptor("Pass", passTemplate));
            // Given before the build for the same reason: the pass asks this pipeline whether
            // subpasses may be merged.
            pass->SetRenderPipeline(pipeline.get());
            pass->Build(false);
            const VQ::RHI::ScopeAttachmentUsage expected =
                c.m_staysSubpassInput ? VQ::RHI::ScopeAttachmentUsage::SubpassInput : VQ::RHI::ScopeAttachmentUsage::Shader;
            EXPECT_EQ(pass->GetAttachmentBinding(0).m_scopeAttachmentUsage, expected) << c.m_deviceSupport << c.m_pipelineMerges;
            EXPECT_EQ(pass->HasSubpassInput(), c.m_staysSubpassInput);
            // The variant name follows the outcome and not the template: a slot turned into a
            // shader input leaves it empty, so shaders are chosen to match the usage in force.
            EXPECT_EQ(pass->GetSuperVariantName(), c.m_staysSubpassInput ? VQ::Name("SubpassInput") : VQ::Name());
            // Empties the queues while this round's pass and pipeline still exist, as both are
            // released when the iteration ends.
            pipeline->GetPassTree().ClearQueues();
        }
    }
} // namespace RpiTest
