#include <Lumora/RPI.Public/Pass/ParentPass.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    Ptr<ParentPass> ParentPass::Create(const PassDescriptor& descriptor)
    {
        return new ParentPass(descriptor);
    }

    ParentPass::ParentPass(const PassDescriptor& descriptor)
        : Pass(descriptor)
    {
    }

    void ParentPass::AddChild(Pass* child)
    {
        if (!child)
        {
            VQ_Assert(false, "ParentPass::AddChild was given a null pass");
            return;
        }
        m_children.push_back(Ptr<Pass>(child));
    }
} // namespace VQ::RPI
