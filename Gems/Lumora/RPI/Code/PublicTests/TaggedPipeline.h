#pragma once
// A render pipeline whose views and draw lists come from its passes, as a
// real pipeline's do: its root holds one plain pass per (view tag, draw list)
// pair. The pipeline's views are made from those tags when it joins a scene
// (or when its pass changes are applied), so tests that give a pipeline a
// camera add it to a scene first.

#include <Lumora/RPI.Public/Pass/Pass.h>
#include <Lumora/RPI.Public/RenderPipeline.h>

#include <Lumora/RHI/DrawListTag.h>

#include <initializer_list>

namespace RpiTest
{
    //! A pass drawing one list under one view tag; an invalid draw list makes it name the tag only.
    class TaggedPass final : public VQ::RPI::Pass
    {
    public:
        VQ_CLASS_ALLOCATOR(TaggedPass, VQ::SystemAllocator)

        static VQ::RPI::Ptr<VQ::RPI::Pass> Create(
            const char* viewTag, VQ::RHI::DrawListTag drawList, VQ::RHI::DrawListSortType sortType = VQ::RHI::DrawListSortType::KeyThenDepth)
        {
            VQ::RPI::Ptr<TaggedPass> pass = new TaggedPass(VQ::RPI::PassDescriptor(VQ::Name(viewTag)));
            pass->SetPipelineViewTag(VQ::Name(viewTag));
            pass->SetDrawListTag(drawList);
            pass->SetDrawListSortType(sortType);
            return VQ::RPI::Ptr<VQ::RPI::Pass>(pass.get());
        }

    private:
        using VQ::RPI::Pass::Pass;
    };

    struct TaggedDrawList
    {
        const char* m_viewTag;
        VQ::RHI::DrawListTag m_drawList;
        VQ::RHI::DrawListSortType m_sortType = VQ::RHI::DrawListSortType::KeyThenDepth;
    };

    //! The root of the pipeline gets one tagged pass per entry, in order.
    inline void AddTaggedPasses(VQ::RPI::RenderPipeline& pipeline, std::initializer_list<TaggedDrawList> passes)
    {
        for (const TaggedDrawList& entry : passes)
        {
            pipeline.GetRootPass()->AddChild(TaggedPass::Create(entry.m_viewTag, entry.m_drawList, entry.m_sortType), false);
        }
    }

    //! A pipeline of that descriptor with the tagged passes under its root.
    inline VQ::RPI::RenderPipelinePtr CreateTaggedPipeline(
        const VQ::RPI::RenderPipelineDescriptor& descriptor, std::initializer_list<TaggedDrawList> passes)
    {
        VQ::RPI::RenderPipelinePtr pipeline = VQ::RPI::RenderPipeline::CreateRenderPipeline(descriptor);
        if (pipeline)
        {
            AddTaggedPasses(*pipeline, passes);
        }
        return pipeline;
    }

    inline VQ::RPI::RenderPipelinePtr CreateTaggedPipeline(const char* name, std::initializer_list<TaggedDrawList> passes)
    {
        VQ::RPI::RenderPipelineDescriptor descriptor;
        descriptor.m_name = name;
        return CreateTaggedPipeline(descriptor, passes);
    }
} // namespace RpiTest
