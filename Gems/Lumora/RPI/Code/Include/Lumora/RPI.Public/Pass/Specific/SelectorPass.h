#pragma once
// A pass that records no work and creates no scope: for each of its outputs
// it hands on the attachment of a chosen input to the passes that follow
// (output i passes on input i until told otherwise). The choice can change at
// run time through Connect and takes effect when the pass is rebuilt; it is
// kept across rebuilds. Inputs and outputs are counted separately, in binding
// order. The pass needs a template to know its outputs. Made only through
// Create, which the pass factory registers as "SelectorPass".

#include <Lumora/RPI.Public/Pass/Pass.h>

#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RPI
{
    class SelectorPass : public Pass
    {
    public:
        VQ_RTTI(SelectorPass, "{A6BCB7A5-EF09-4863-BC8C-C84655067984}", Pass)
        VQ_CLASS_ALLOCATOR(SelectorPass, VQ::SystemAllocator)

        static Ptr<SelectorPass> Create(const PassDescriptor& descriptor);

        //! Output outputSlotIndex passes on input inputSlotIndex from the next build; bad indices are reported and ignored.
        void Connect(uint32_t inputSlotIndex, uint32_t outputSlotIndex);
        //! The same by binding names; an unknown output is reported before the input is looked at.
        void Connect(const VQ::Name& inputName, const VQ::Name& outputName);

        //! Entry i is the input position output i passes on.
        const VQStd::vector<uint32_t>& GetConnections() const { return m_connections; }

    protected:
        explicit SelectorPass(const PassDescriptor& descriptor);

        // Pass
        void BuildInternal() override;

    private:
        VQStd::vector<uint32_t> m_connections;
    };
} // namespace VQ::RPI
