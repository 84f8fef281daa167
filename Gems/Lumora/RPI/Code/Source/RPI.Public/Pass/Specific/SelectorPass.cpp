/*
 * Passes chosen input attachments straight through to its outputs without rendering anything. A
 * table holds one input index per output; it starts from the template's slots, the connect calls
 * edit it and queue a build, and the build applies it by giving each output the attachment of its
 * input.
 */
#include <Lumora/RPI.Public/Pass/Specific/SelectorPass.h>

#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>

#include <VqCore/Debug/Report.h>

namespace VQ::RPI
{
    Ptr<SelectorPass> SelectorPass::Create(const PassDescriptor& descriptor)
    {
        return new SelectorPass(descriptor);
    }

    SelectorPass::SelectorPass(const PassDescriptor& descriptor)
        : Pass(descriptor)
    {
        if (!m_template)
        {
            return;
        }
        uint32_t outputs = 0;
        for (const PassSlot& slot : m_template->m_slots)
        {
            if (slot.m_slotType == PassSlotType::Output)
            {
                // Output n starts out connected to input n. A template with three inputs and one
                // output gives the table [0], and connecting input 2 to output 0 makes it [2].
                m_connections.push_back(outputs++);
            }
        }
    }

    void SelectorPass::BuildInternal()
    {
        for (uint32_t output = 0; output < m_connections.size(); ++output)
        {
            const uint32_t input = m_connections[output];
            // The table was sized from the template while these counts come from the actual
            // bindings, so an entry without a counterpart on either side is skipped.
            if (output >= GetOutputCount() || input >= GetInputCount())
            {
                continue;
            }
            const Ptr<PassAttachment>& attachment = GetInputBinding(input).m_attachment;
            if (attachment)
            {
                // The output shares the input's attachment, so no image is created or copied. An
                // input without an attachment leaves the output as it was.
                GetOutputBinding(output).SetAttachment(attachment);
            }
        }
    }

    void SelectorPass::Connect(uint32_t inputSlotIndex, uint32_t outputSlotIndex)
    {
        if (outputSlotIndex >= m_connections.size())
        {
            VQ_Assert(false, "outputSlotIndex %d doesn't exist", static_cast<int>(outputSlotIndex));
            return;
        }
        if (inputSlotIndex >= GetInputCount())
        {
            VQ_Assert(false, "inputSlotIndex %d doesn't exist", static_cast<int>(inputSlotIndex));
            return;
        }
        // Just the table changes here; the attachments follow when the queued build runs.
        m_connections[outputSlotIndex] = inputSlotIndex;
        QueueForBuildAndInitialization();
    }

    // Turns both names into indices by linear search, where the first match wins. An index that
    // reaches the count means the name was not found, and the table then stays unchanged.
    void SelectorPass::Connect(const VQ::Name& inputName, const VQ::Name& outputName)
    {
        uint32_t outputIndex = 0;
        for (; outputIndex < GetOutputCount(); ++outputIndex)
        {
            if (GetOutputBinding(outputIndex).m_name == outputName)
            {
                break;
            }
        }
        if (outputIndex == GetOutputCount())
        {
            VQ_Assert(false, "Can't find output slot %s", outputName.GetCStr());
            return;
        }
        uint32_t inputIndex = 0;
        for (; inputIndex < GetInputCount(); ++inputIndex)
        {
            if (GetInputBinding(inputIndex).m_name == inputName)
            {
                break;
            }
        }
        if (inputIndex == GetInputCount())
        {
            VQ_Assert(false, "Can't find input slot %s", inputName.GetCStr());
            return;
        }
        if (outputIndex >= m_connections.size())
        {
            return;
        }
        m_connections[outputIndex] = inputIndex;
        QueueForBuildAndInitialization();
    }
} // namespace VQ::RPI
