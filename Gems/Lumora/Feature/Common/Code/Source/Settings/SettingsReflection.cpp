// The reflection of the settings records and the channel-mask rules.
#include <Settings/LightingChannelConfiguration.h>
#include <Settings/SkyBoxFogSettings.h>
#include <Settings/SplashScreenSettings.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::Render
{
    namespace
    {
        // Passed as the Visibility attribute of the lighting channel class below.
        constexpr VQ::u32 ShowChildrenOnly = 0xEF428F20;
        // Passed as the ChangeNotify attribute of the channel flags, so it takes effect when one
        // of them is edited.
        constexpr VQ::u32 RefreshAttributesAndValues = 0xCBC2147C;
        const VQ::Crc32 EditorData("EditorData");
        const VQ::Crc32 Slider("Slider");
    } // namespace

    // Runs once for whatever context it is handed. Each cast gives null for a context of another
    // kind, so a serialize context takes the first block and a behavior context the second.
    void SkyBoxFogSettings::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The registered names are given apart from the C++ members. A member can be renamed
            // freely, but changing a string changes the name its data is registered under.
            serialize->Class<SkyBoxFogSettings>()
                ->Version(1)
                ->Field("Enable", &SkyBoxFogSettings::m_enable)
                ->Field("Color", &SkyBoxFogSettings::m_color)
                ->Field("TopHeight", &SkyBoxFogSettings::m_topHeight)
                ->Field("BottomHeight", &SkyBoxFogSettings::m_bottomHeight);
            // Null when the serialize context carries no edit context; the fields above are then
            // registered without any editor description.
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                // An attribute applies to the element declared just before it, so the order of
                // this chain matters. ReadOnly calls IsFogDisabled for the colour and the two
                // heights but is left off the enable flag, which must stay editable to turn the
                // fog on again. The slider limits, 0 to 0.5 for the top and 0 to 0.3 for the
                // bottom in steps of 0.01, belong to the editor alone: nothing here clamps values
                // that come from data or from the bus.
                edit->Class<SkyBoxFogSettings>("SkyBoxFogSettings", "")
                    ->ClassElement(EditorData, "")
                    ->DataElement(0, &SkyBoxFogSettings::m_enable, "Enable Fog", "Toggle fog on or off")
                    ->DataElement(0, &SkyBoxFogSettings::m_color, "Fog Color", "Color of the fog")
                    ->Attribute("ReadOnly", &SkyBoxFogSettings::IsFogDisabled)
                    ->DataElement(Slider, &SkyBoxFogSettings::m_topHeight, "Fog Top Height", "Height of the fog upwards from the horizon")
                    ->Attribute("ReadOnly", &SkyBoxFogSettings::IsFogDisabled)
                    ->Attribute("Min", 0.0f)
                    ->Attribute("Step", 0.01f)
                    ->Attribute("Max", 0.5f)
                    ->DataElement(Slider, &SkyBoxFogSettings::m_bottomHeight, "Fog Bottom Height", "Height of the fog downwards from the horizon")
                    ->Attribute("ReadOnly", &SkyBoxFogSettings::IsFogDisabled)
                    ->Attribute("Min", 0.0f)
                    ->Attribute("Step", 0.01f)
                    ->Attribute("Max", 0.3f);
            }
        }
        // Scripts reach the fog through the request bus, which is addressed by entity id, and not
        // through the settings struct.
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            namespace Attributes = VQ::Script::Attributes;
            // Each virtual property names its getter first and its setter second, by the event
            // strings registered above it. Renaming an event therefore means renaming it in the
            // property as well.
            behavior->EBus<SkyBoxFogRequestBus>("SkyBoxFogRequestBus")
                ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Common)
                ->Attribute(Attributes::Category, static_cast<const char*>("render"))
                ->Attribute(Attributes::Module, static_cast<const char*>("render"))
                ->Event("SetEnabled", &SkyBoxFogRequests::SetEnabled)
                ->Event("IsEnabled", &SkyBoxFogRequests::IsEnabled)
                ->Event("SetColor", &SkyBoxFogRequests::SetColor)
                ->Event("GetColor", &SkyBoxFogRequests::GetColor)
                ->Event("SetTopHeight", &SkyBoxFogRequests::SetTopHeight)
                ->Event("GetTopHeight", &SkyBoxFogRequests::GetTopHeight)
                ->Event("SetBottomHeight", &SkyBoxFogRequests::SetBottomHeight)
                ->Event("GetBottomHeight", &SkyBoxFogRequests::GetBottomHeight)
                ->VirtualProperty("Enable", "IsEnabled", "SetEnabled")
                ->VirtualProperty("Color", "GetColor", "SetColor")
                ->VirtualProperty("TopHeight", "GetTopHeight", "SetTopHeight")
                ->VirtualProperty("BottomHeight", "GetBottomHeight", "SetBottomHeight");
        }
    }

    // Only serialized: there is no edit or behavior reflection, so neither editor labels nor
    // script access come from here.
    void SplashScreenSettings::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<SplashScreenSettings>()
                ->Version(1)
                ->Field("ImagePath", &SplashScreenSettings::m_imagePath)
                ->Field("DurationSeconds", &SplashScreenSettings::m_durationSeconds)
                ->Field("Fading", &SplashScreenSettings::m_fading);
        }
    }

    // Serializes the flags and describes them to the editor; no behavior context is served.
    void LightingChannelConfiguration::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The whole array is one field, so the stored data holds one flag per channel rather
            // than a mask, and its length follows ChannelCount.
            serialize->Class<LightingChannelConfiguration>()->Version(0)->Field(
                "lightingChannelFlags", &LightingChannelConfiguration::m_lightingChannelFlags);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                // The attributes before the data element describe the class, those after it the
                // flag array. The array has a fixed size, hence ContainerCanBeModified is false,
                // and each child takes its label from GetLabelForIndex instead of a bare index.
                edit->Class<LightingChannelConfiguration>("Lighting Channel Config", "")
                    ->ClassElement(EditorData, "")
                    ->Attribute("AutoExpand", true)
                    ->Attribute("Visibility", ShowChildrenOnly)
                    ->DataElement(0, &LightingChannelConfiguration::m_lightingChannelFlags, "Lighting Channels",
                        "Lights can only shine the objects in the same lighting channel with the light.")
                    ->Attribute("ChangeNotify", RefreshAttributesAndValues)
                    ->Attribute("ContainerCanBeModified", false)
                    ->Attribute("AutoExpand", false)
                    ->Attribute("IndexedChildNameLabelOverride", &LightingChannelConfiguration::GetLabelForIndex);
            }
        }
    }

    // Overwrites all the flags, so a channel whose bit is clear is switched off. For example, 0x25
    // has bits 0, 2 and 5 set: channels 0 and 2 go on, bit 5 is dropped, and
    // GetLightingChannelMask then answers 0x05.
    void LightingChannelConfiguration::SetLightingChannelMask(uint32_t mask)
    {
        for (int i = 0; i < ChannelCount; ++i)
        {
            m_lightingChannelFlags[i] = (mask & (1u << i)) != 0;
        }
    }

    // The inverse of SetLightingChannelMask for the low five bits. With the default flags, all
    // true, it gives 1 + 2 + 4 + 8 + 16 = 31.
    uint32_t LightingChannelConfiguration::GetLightingChannelMask() const
    {
        uint32_t mask = 0;
        for (int i = 0; i < ChannelCount; ++i)
        {
            mask |= m_lightingChannelFlags[i] ? (1u << i) : 0u;
        }
        return mask;
    }

    // Called by the editor through the label attribute set in Reflect. The index is zero-based and
    // printed as it is, without a range check.
    VQStd::string LightingChannelConfiguration::GetLabelForIndex(int index) const
    {
        return VQStd::string::format("Lighting Channel %d", index);
    }
} // namespace VQ::Render
