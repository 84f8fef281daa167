#pragma once
// An input channel of an input context whose state and value are computed from
// other channels, its sources: the context offers every channel event it hears,
// and a mapping that recognises a source updates itself and so broadcasts an
// event of its own output channel (a "jump" made from a key and a button).
// Mappings are normally made from configurations that the context component
// deserializes; the editor picks sources from the connected devices' channels.

#include <VqFramework/Input/Channels/InputChannel.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqFramework
{
    class InputContext;

    class InputMapping : public InputChannel
    {
    public:
        VQ_RTTI(InputMapping, "{37CA842F-F6E4-47CD-947A-C9B82A2A4DA2}", InputChannel)

        //! A source picked in the editor: a device type narrows the list of channel names.
        class InputChannelNameFilteredByDeviceType
        {
        public:
            VQ_RTTI(InputChannelNameFilteredByDeviceType, "{68CC4865-1C0E-4E2E-BDAE-AF42EA30DBE8}")
            VQ_CLASS_ALLOCATOR(InputChannelNameFilteredByDeviceType, VQ::SystemAllocator)

            //! Starts with the first device type and its first channel name, when there are any.
            InputChannelNameFilteredByDeviceType();
            virtual ~InputChannelNameFilteredByDeviceType() = default;

            static void Reflect(VQ::ReflectContext* context);

            //! Picks the device's first channel name; returns the editor's refresh request.
            virtual VQ::Crc32 OnInputDeviceTypeSelected();
            virtual VQStd::string GetNameLabelOverride() const;
            //! Names of the connected devices (input contexts left out), ascending, each once.
            virtual VQStd::vector<VQStd::string> GetValidInputDeviceTypes() const;
            //! Channel names of the selected device type's device of index 0, ascending.
            virtual VQStd::vector<VQStd::string> GetValidInputChannelNamesBySelectedDevice() const;

            VQStd::string m_inputDeviceType;
            VQStd::string m_inputChannelName;
        };

        //! What the context component deserializes to make one mapping.
        class ConfigBase
        {
        public:
            VQ_RTTI(ConfigBase, "{72EBBBCC-D57E-4085-AFD9-4910506010B6}")
            VQ_CLASS_ALLOCATOR(ConfigBase, VQ::SystemAllocator)

            virtual ~ConfigBase() = default;

            static void Reflect(VQ::ReflectContext* context);

            //! Creates the mapping and offers it to the context; the mapping is returned also
            //! when the context refuses it, an empty pointer when none could be made.
            VQStd::shared_ptr<InputMapping> CreateInputMappingAndAddToContext(InputContext& inputContext) const;
            //! Empty on failure, after an error.
            virtual VQStd::shared_ptr<InputMapping> CreateInputMapping(const InputContext& inputContext) const = 0;
            virtual VQStd::string GetNameLabelOverride() const;

            VQStd::string m_outputInputChannelName;
        };

        //! The source's event, when it is one, updates this mapping; true when it was processed.
        //! An event that reaches the mapping while it processes another (its own output event,
        //! or one of a mapping it feeds, when the sources form a cycle) is not processed.
        bool ProcessPotentialSourceInputEvent(const InputChannel& inputChannel);
        //! Once per input tick: an Ended mapping becomes idle.
        virtual void OnTick();

    protected:
        InputMapping(const InputChannelId& inputChannelId, const InputContext& inputContext);

        virtual bool IsSourceInput(const InputChannel& inputChannel) = 0;
        virtual bool OnSourceInputEvent(const InputChannel& inputChannel) = 0;

        //! The configurations' shared creation rules: a name, unique among channels of index 0,
        //! and at least one source; false, after an error on the window, when one fails.
        static bool CheckConfig(const char* window, const VQStd::string& outputName, std::size_t sourceCount);

        //! Makes a mapping of that kind from a configuration; only the sources' channel names count.
        template<class MappingType>
        static VQStd::shared_ptr<InputMapping> CreateFromConfig(const char* window, const VQStd::string& outputName,
            const VQStd::vector<InputChannelNameFilteredByDeviceType>& sources, const InputContext& inputContext)
        {
            if (!CheckConfig(window, outputName, sources.size()))
            {
                return nullptr;
            }
            auto mapping = VQStd::make_shared<MappingType>(InputChannelId(outputName.c_str()), inputContext);
            for (const InputChannelNameFilteredByDeviceType& source : sources)
            {
                mapping->AddSourceInput(InputChannelId(source.m_inputChannelName.c_str()));
            }
            return mapping;
        }

    private:
        bool m_processingSourceEvent = false;
    };

    //! The source set and its warnings, shared by the AND and OR mappings.
    class InputMappingSources
    {
    public:
        explicit InputMappingSources(const char* window)
            : m_window(window)
        {
        }
        bool Add(const InputChannel& mapping, const InputChannelId& inputSourceId);
        bool Remove(const InputChannel& mapping, const InputChannelId& inputSourceId);
        bool Contains(const InputChannelId& inputSourceId) const { return m_sourceInputChannelIds.contains(inputSourceId); }
        std::size_t Size() const { return m_sourceInputChannelIds.size(); }

    private:
        const char* m_window;
        VQStd::unordered_set<InputChannelId> m_sourceInputChannelIds;
    };
} // namespace VqFramework
