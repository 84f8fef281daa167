#pragma once
// Active while every source is active, with the average of the sources' values.
// While a source is held on one device, the same kind of device with another
// index (a second gamepad) cannot take part.

#include <VqFramework/Input/Mappings/InputMapping.h>

namespace VqFramework
{
    class InputMappingAnd : public InputMapping
    {
    public:
        VQ_RTTI(InputMappingAnd, "{9ADDAB97-E786-4BB9-99EE-924EE956E56A}", InputMapping)
        VQ_CLASS_ALLOCATOR(InputMappingAnd, VQ::SystemAllocator)

        class Config : public ConfigBase
        {
        public:
            VQ_RTTI(Config, "{54E972F3-0477-4E2E-93F5-4E06ED755DF6}", ConfigBase)
            VQ_CLASS_ALLOCATOR(Config, VQ::SystemAllocator)

            static void Reflect(VQ::ReflectContext* context);
            VQStd::shared_ptr<InputMapping> CreateInputMapping(const InputContext& inputContext) const override;

            VQStd::vector<InputChannelNameFilteredByDeviceType> m_sourceInputChannelNames;
        };

        InputMappingAnd(const InputChannelId& inputChannelId, const InputContext& inputContext);

        bool AddSourceInput(const InputChannelId& inputSourceId) { return m_sources.Add(*this, inputSourceId); }
        //! A held source's record goes with it, so that it cannot count towards the others.
        bool RemoveSourceInput(const InputChannelId& inputSourceId);

        float GetValue() const override { return m_value; }
        float GetDelta() const override { return m_delta; }
        void ResetState() override;
        void OnTick() override;

        //! The sum of the held sources' values over their count; a source no longer found adds 0.
        float CalculateAverageValue() const;

    protected:
        bool IsSourceInput(const InputChannel& inputChannel) override { return m_sources.Contains(inputChannel.GetInputChannelId()); }
        bool OnSourceInputEvent(const InputChannel& inputChannel) override;

    private:
        //! Drops the records of sources that are up; true when there was one.
        bool ForgetReleasedSources();

        InputMappingSources m_sources{ "InputMappingAnd" };
        VQStd::unordered_map<InputChannelId, InputDeviceId> m_activeSourceDevicesById;
        float m_value = 0.0f;
        float m_delta = 0.0f;
    };
} // namespace VqFramework
