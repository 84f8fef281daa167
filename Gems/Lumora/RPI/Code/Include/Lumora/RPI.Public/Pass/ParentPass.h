#pragma once
// A pass whose work is that of the child passes it holds.
// Made only through Create, which the pass factory registers by class name;
// so far it only holds its children in order; what it renders comes with the
// pass system.

#include <Lumora/RPI.Public/Pass/Pass.h>

#include <VqCore/std/containers.h>

namespace VQ::RPI
{
    class ParentPass : public Pass
    {
    public:
        VQ_RTTI(ParentPass, "{C81FA468-0237-48FB-A4BC-4A85D0E502CF}", Pass)
        VQ_CLASS_ALLOCATOR(ParentPass, VQ::SystemAllocator)

        static Ptr<ParentPass> Create(const PassDescriptor& descriptor);

        ParentPass* AsParent() override { return this; }
        const ParentPass* AsParent() const override { return this; }

        //! Appends the child; a null child is asserted and ignored.
        void AddChild(Pass* child);
        const VQStd::vector<Ptr<Pass>>& GetChildren() const { return m_children; }

    protected:
        explicit ParentPass(const PassDescriptor& descriptor);

    private:
        VQStd::vector<Ptr<Pass>> m_children;
    };
} // namespace VQ::RPI
