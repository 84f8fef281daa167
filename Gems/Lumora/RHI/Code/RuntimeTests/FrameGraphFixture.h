#pragma once
// A frame graph over scopes made by the test back end, with images and
// buffers imported or made transient by id, for the tests of the frame graph
// and of what compiles and runs it.

#include <Lumora/RHI/FrameGraph.h>
#include <Lumora/RHI/FrameGraphInterface.h>

#include <RHI/TestImagesAndBuffers.h>
#include <RHI/TestRhiEnvironment.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace VqTest::Rhi
{
    using namespace VQ::RHI;

    inline ImageScopeAttachmentDescriptor ImageUse(const char* id)
    {
        ImageScopeAttachmentDescriptor descriptor;
        descriptor.m_attachmentId = VQ::Name(id);
        return descriptor;
    }

    //! A frame graph over scopes made by the test back end, with images imported or made transient by id.
    class FrameGraphTest : public ::testing::Test
    {
    protected:
        explicit FrameGraphTest(int deviceCount = 2)
            : m_rhi(deviceCount)
        {
        }

        Scope& AddScope(const char* id, int deviceIndex = 0, HardwareQueueClass queueClass = HardwareQueueClass::Graphics)
        {
            Ptr<Scope> scope = Factory::Get().CreateScope();
            scope->Init(VQ::Name(id), queueClass);
            scope->SetDeviceIndex(deviceIndex);
            m_scopes[id] = scope;
            return *scope;
        }

        void ImportImage(const char* id, MultiDevice::DeviceMask mask = 0b11)
        {
            Ptr<TestImage> image = new TestImage();
            ImageDescriptor descriptor;
            descriptor.m_size = Size(4, 4, 1);
            image->InitOnDevices(mask, descriptor);
            ASSERT_EQ(m_graph.GetAttachmentDatabase().ImportImage(VQ::Name(id), Ptr<Image>(image.get())), ResultCode::Success);
        }

        void CreateTransientImage(const char* id, HardwareQueueClassMask queues = HardwareQueueClassMask::All)
        {
            TransientImageDescriptor descriptor;
            descriptor.m_attachmentId = VQ::Name(id);
            descriptor.m_imageDescriptor.m_size = Size(4, 4, 1);
            descriptor.m_supportedQueueMask = queues;
            ASSERT_EQ(m_graph.GetAttachmentDatabase().CreateTransientImage(descriptor), ResultCode::Success);
        }

        //! Begins the scope, runs the declarations and ends it.
        template<class Declare>
        void Record(const char* id, Declare&& declare)
        {
            m_graph.BeginScope(*m_scopes.at(id));
            FrameGraphInterface frameGraph(m_graph);
            declare(frameGraph);
            m_graph.EndScope();
        }

        void Read(const char* scope, const char* image)
        {
            Record(scope, [&](FrameGraphInterface graph)
                { EXPECT_EQ(graph.UseShaderAttachment(ImageUse(image), ScopeAttachmentAccess::Read, ScopeAttachmentStage::FragmentShader), ResultCode::Success); });
        }

        //! Makes the scopes, begins a frame and records them in the given order, with the edges (producer, consumer)
        //! and the groups (scope, group id). An edge is declared by the later of its two scopes, naming the earlier one.
        void RecordGraph(const std::vector<const char*>& ids, const std::vector<std::pair<const char*, const char*>>& edges,
            const std::map<std::string, std::string>& groups)
        {
            m_scopes.clear();
            for (const char* id : ids)
            {
                AddScope(id);
            }
            m_graph.Begin();
            std::set<std::string> recorded;
            for (const char* id : ids)
            {
                Record(id, [&](FrameGraphInterface graph)
                    {
                        for (const auto& [producer, consumer] : edges)
                        {
                            if (std::string(consumer) == id && recorded.count(producer) != 0)
                            {
                                graph.ExecuteAfter(VQ::Name(producer));
                            }
                            if (std::string(producer) == id && recorded.count(consumer) != 0)
                            {
                                graph.ExecuteBefore(VQ::Name(consumer));
                            }
                        }
                        if (const auto group = groups.find(id); group != groups.end())
                        {
                            graph.SetGroupId(VQ::Name(group->second));
                        }
                    });
                recorded.insert(id);
            }
        }

        std::vector<std::string> Order() const
        {
            std::vector<std::string> order;
            for (const Scope* scope : m_graph.GetScopes())
            {
                order.emplace_back(scope->GetId().GetStringView());
            }
            return order;
        }

        std::vector<std::string> Edges() const
        {
            std::vector<std::string> edges;
            for (const FrameGraph::GraphEdge& edge : m_graph.GetGraphEdges())
            {
                edges.push_back(std::string(m_graph.GetGraphNodes()[edge.m_producerIndex].m_scope->GetId().GetStringView()) + "->" +
                    std::string(m_graph.GetGraphNodes()[edge.m_consumerIndex].m_scope->GetId().GetStringView()));
            }
            return edges;
        }

        TestRhiEnvironment m_rhi;
        std::map<std::string, Ptr<Scope>> m_scopes;
        FrameGraph m_graph;
    };

} // namespace VqTest::Rhi
