#pragma once
// What the users of a frame see of the frame scheduler: they import their
// scope producers into the frame and reach its attachments through it.

#include <Lumora/RHI/FrameGraphAttachmentDatabase.h>

namespace VQ::RHI
{
    class ScopeProducer;

    class FrameGraphBuilder
    {
    public:
        virtual ~FrameGraphBuilder() = default;

        virtual FrameGraphAttachmentDatabase& GetAttachmentDatabase() = 0;
        virtual ResultCode ImportScopeProducer(ScopeProducer& scopeProducer) = 0;
    };
} // namespace VQ::RHI
