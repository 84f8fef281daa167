/*
 * Checks which of three rebuilds, the pipeline's, its views' or the pipeline state lookup's, a set
 * of pass change flags asks for. A table pairs each set with the three expected answers, and one
 * loop puts every row to the three query functions.
 */
#include <Lumora/RPI.Public/RenderPipeline.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VQ::RPI;
    namespace Bits = PipelinePassChangeBits;

    TEST(PipelineChanges, EachKindOfChangeRebuildsWhatItInvalidates)
    {
        struct Case
        {
            PipelinePassChanges m_changes;
            bool m_pipeline;
            bool m_views;
            bool m_lookup;
        };
        // Flags add up: a hot reload asks for the pipeline and a removal for the views and the
        // lookup, so the last row expects all three. 0x40 alone must trigger nothing.
        const Case cases[] = {
            { 0, false, false, false },
            { Bits::PassesAdded, false, true, true },
            { Bits::PassesRemoved, false, true, true },
            { Bits::MultisampleStateChanged, true, false, true },
            { Bits::PassAssetHotReloaded, true, false, false },
            { Bits::PassesAddedByFeatureProcessors, true, false, false },
            { Bits::PipelineViewTagChanged, false, true, true },
            { 0x40, false, false, false },
            { Bits::PassAssetHotReloaded | Bits::PassesRemoved, true, true, true },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(PipelineNeedsRebuild(c.m_changes), c.m_pipeline) << c.m_changes;
            EXPECT_EQ(PipelineViewsNeedRebuild(c.m_changes), c.m_views) << c.m_changes;
            EXPECT_EQ(PipelineStateLookupNeedsRebuild(c.m_changes), c.m_lookup) << c.m_changes;
        }
    }
} // namespace
