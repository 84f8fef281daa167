#pragma once
// A copy of one attachment of a pass into an image of its own, made every
// frame while the copy lives. The pass holds it only weakly: it starts it at
// every frame begin and makes it re-create its destination image whenever the
// pass is initialised again. The pass relies only on the two operations below.

#include <Lumora/RPI.Public/Pass/Pass.h>

namespace VQ::RPI
{
    class ImageAttachmentCopy
    {
    public:
        virtual ~ImageAttachmentCopy() = default;

        //! Adds the copy's work to the frame graph of this frame.
        virtual void FrameBegin(Pass::FramePrepareParams params) = 0;
        //! The destination image is re-created before the next copy.
        virtual void InvalidateDestImage() = 0;
    };
} // namespace VQ::RPI
