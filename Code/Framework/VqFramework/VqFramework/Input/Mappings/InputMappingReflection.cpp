#include <VqFramework/Input/Mappings/InputMappingAnd.h>
#include <VqFramework/Input/Mappings/InputMappingOr.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework
{
    namespace
    {
        const VQ::Crc32 s_refreshAttributesAndValues(std::string_view("RefreshAttributesAndValues"));
        const VQ::Crc32 s_comboBox(std::string_view("ComboBox"));

        template<class ConfigType>
        void ReflectConfig(VQ::SerializeContext& serialize, const char* label, const char* description)
        {
            serialize.Class<ConfigType, InputMapping::ConfigBase>()->Version(0)->Field("Source Input Channel Names", &ConfigType::m_sourceInputChannelNames);
            if (VQ::EditContext* edit = serialize.GetEditContext())
            {
                edit->Class<ConfigType>(label, description)
                    ->ClassElement(VQ::Crc32(std::string_view("EditorData")), "")
                    ->Attribute("AutoExpand", true)
                    ->Attribute("ChangeNotify", s_refreshAttributesAndValues)
                    ->Attribute("NameLabelOverride", &ConfigType::GetNameLabelOverride)
                    ->DataElement(0, &ConfigType::m_sourceInputChannelNames, "Source Input Channel Names",
                        "The source input channel names that will be mapped to the output input channel name.")
                    ->Attribute("AutoExpand", true);
            }
        }
    } // namespace

    void InputMapping::InputChannelNameFilteredByDeviceType::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        using Self = InputChannelNameFilteredByDeviceType;
        serialize->Class<Self>()->Version(0)->Field("Input Device Type", &Self::m_inputDeviceType)->Field("Input Channel Name", &Self::m_inputChannelName);
        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            edit->Class<Self>("InputChannelNameFilteredByDeviceType", "An input channel name (filtered by an input device type) to add to the input mapping.")
                ->ClassElement(VQ::Crc32(std::string_view("EditorData")), "")
                ->Attribute("AutoExpand", true)
                ->Attribute("ChangeNotify", s_refreshAttributesAndValues)
                ->Attribute("NameLabelOverride", &Self::GetNameLabelOverride)
                ->DataElement(s_comboBox, &Self::m_inputDeviceType, "Input Device Type", "The type of input device by which to filter input channel names.")
                ->Attribute("StringList", &Self::GetValidInputDeviceTypes)
                ->Attribute("ChangeNotify", &Self::OnInputDeviceTypeSelected)
                ->DataElement(s_comboBox, &Self::m_inputChannelName, "Input Channel Name", "The input channel name to add to the input mapping.")
                ->Attribute("StringList", &Self::GetValidInputChannelNamesBySelectedDevice)
                ->Attribute("ChangeNotify", s_refreshAttributesAndValues);
        }
    }

    void InputMapping::ConfigBase::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ConfigBase>()->Version(0)->Field("Output Input Channel Name", &ConfigBase::m_outputInputChannelName);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<ConfigBase>("Input Mapping: Base", "Maps multiple different input sources to a single output input channel.")
                    ->ClassElement(VQ::Crc32(std::string_view("EditorData")), "")
                    ->Attribute("AutoExpand", true)
                    ->DataElement(0, &ConfigBase::m_outputInputChannelName, "Output Input Channel Name",
                        "The unique input channel name (ie. input event name) output by the input mapping.\n"
                        "This will be truncated if its length exceeds that of InputChannelId::MAX_NAME_LENGTH = 64")
                    ->Attribute("Max", 64);
            }
        }
        InputChannelNameFilteredByDeviceType::Reflect(context);
    }

    void InputMappingAnd::Config::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectConfig<Config>(*serialize, "Input Mapping: And", "Maps multiple different input sources to a single output using 'AND' logic.");
        }
    }

    void InputMappingOr::Config::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectConfig<Config>(*serialize, "Input Mapping: Or", "Maps multiple different input sources to a single output using 'OR' logic.");
        }
    }
} // namespace VqFramework
