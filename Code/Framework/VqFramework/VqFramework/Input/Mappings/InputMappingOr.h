#pragma once
// Follows the latest processed event of any source, with its value and delta.
// It keeps no count of held sources: the release of one ends the output even
// while another is held, until that one's next event.

#include <VqFramework/Input/Mappings/InputMapping.h>

namespace VqFramework
{
    class InputMappingOr : public InputMapping
    {
    public:
        VQ_RTTI(InputMappingOr, "{521D2450-2877-4F9F-A320-9989A4F3E781}", InputMapping)
        VQ_CLASS_ALLOCATOR(InputMappingOr, VQ::SystemAllocator)

        class Config : public ConfigBase
        {
        public:
            VQ_RTTI(Config, "{428AFDD4-D353-494A-BBAC-37E00F82CFFD}", ConfigBase)
            VQ_CLASS_ALLOCATOR(Config, VQ::SystemAllocator)

            static void Reflect(VQ::ReflectContext* context);
            VQStd::shared_ptr<InputMapping> CreateInputMapping(const InputContext& inputContext) const override;

            VQStd::vector<InputChannelNameFilteredByDeviceType> m_sourceInputChannelNames;
        };

        InputMappingOr(const InputChannelId& inputChannelId, const InputContext& inputContext);

        bool AddSourceInput(const InputChannelId& inputSourceId) { return m_sources.Add(*this, inputSourceId); }
        bool RemoveSourceInput(const InputChannelId& inputSourceId) { return m_sources.Remove(*this, inputSourceId); }

        float GetValue() const override { return m_latestSourceSnapshot.m_value; }
        float GetDelta() const override { return m_latestSourceSnapshot.m_delta; }
        void ResetState() override;
        void OnTick() override;

    protected:
        bool IsSourceInput(const InputChannel& inputChannel) override { return m_sources.Contains(inputChannel.GetInputChannelId()); }
        bool OnSourceInputEvent(const InputChannel& inputChannel) override;

    private:
        static Snapshot BlankSnapshot() { return Snapshot(InputChannelId(), InputDeviceId(), State::Idle); }

        InputMappingSources m_sources{ "InputMappingOr" };
        Snapshot m_latestSourceSnapshot = BlankSnapshot();
    };
} // namespace VqFramework
