/*
 * Describes the paint brush settings to the serializer and the property editor, converts brush
 * colors between color spaces, and announces changes on a notification bus. Reflect hands the
 * editor member functions for limits, visibility and change handling, so the shown properties
 * follow the current brush mode and color mode. The setters and the editor's change callbacks both
 * end in broadcasts. State is stored before anything is broadcast, because listeners may query the
 * visibility functions while they handle the notification.
 */
#include <VqToolsFramework/PaintBrush/GlobalPaintBrushSettings.h>

#include <VqToolsFramework/UI/PropertyEditor/ColorEditorConfiguration.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cmath>

namespace VqToolsFramework
{
    namespace
    {
        // These ids index the configuration's name table and select the branch in
        // ConvertPaintBrushColorSpace, so both uses must agree on them.
        constexpr uint32_t LinearSrgb = 0;
        constexpr uint32_t GammaSrgb = 1;

        // Applies the sRGB transfer curve to one channel: 0.002 takes the straight segment and
        // gives about 0.0258, 0.5 takes the power segment and gives about 0.735. Negative input
        // stays on the straight segment, so pow never gets a negative base. Nothing is clamped,
        // and values above 1 follow the same curve.
        float LinearToGamma(float value)
        {
            const double v = value;
            return static_cast<float>(v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055);
        }

        // Inverse of LinearToGamma: 0.735 returns to about 0.5, and 0.5 becomes about 0.214. The
        // threshold is the other curve's threshold after its multiplication, 0.0031308 * 12.92 =
        // 0.04045 rounded, so both functions switch segments at the same point.
        float GammaToLinear(float value)
        {
            const double v = value;
            return static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }

        // The instance pointer is ignored because the configuration is the same for every settings
        // object. Property and dialog both use GammaSrgb, so converting between those two returns
        // the color unchanged; the callback does real work only when the linear space is involved.
        ColorEditorConfiguration PaintBrushColorConfiguration(const void*)
        {
            ColorEditorConfiguration configuration;
            configuration.m_colorPickerDialogConfiguration = ColorEditorConfiguration::ColorPickerWithAlpha;
            configuration.m_propertyColorSpaceId = GammaSrgb;
            configuration.m_colorPickerDialogColorSpaceId = GammaSrgb;
            configuration.m_colorSpaceNames[LinearSrgb] = "Linear sRGB";
            configuration.m_colorSpaceNames[GammaSrgb] = "sRGB";
            configuration.m_transformColorCallback = &ConvertPaintBrushColorSpace;
            return configuration;
        }

        // Shared by the sliders that run from 0 to 100 percent. Attributes attach to the element
        // added last, so the DataElement call has to come before this one. The builder is returned
        // to let the caller chain its own visibility and change handler. One decimal is enough to
        // show the 0.5 step.
        template<typename Builder>
        Builder* PercentSlider(Builder* builder)
        {
            return builder->Attribute(VQ::Crc32("Min"), 0.0f)
                ->Attribute(VQ::Crc32("Max"), 100.0f)
                ->Attribute(VQ::Crc32("Step"), 0.5f)
                ->Attribute(VQ::Crc32("DisplayDecimals"), 1)
                ->Attribute(VQ::Crc32("Suffix"), " %");
        }
    } // namespace

    // Equal ids return first, before any check that they are known, so a pair such as 7 and 7
    // yields the input without an error.
    VQ::Color ConvertPaintBrushColorSpace(const VQ::Color& color, uint32_t fromColorSpaceId, uint32_t toColorSpaceId)
    {
        if (fromColorSpaceId == toColorSpaceId)
        {
            return color;
        }
        float (*convert)(float) = nullptr;
        if (fromColorSpaceId == LinearSrgb && toColorSpaceId == GammaSrgb)
        {
            convert = &LinearToGamma;
        }
        else if (fromColorSpaceId == GammaSrgb && toColorSpaceId == LinearSrgb)
        {
            convert = &GammaToLinear;
        }
        else
        {
            // The false condition makes this report unconditionally. Returning the input color
            // keeps the result defined for an unknown pair, and convert is never called while
            // null.
            VQ_Error("ColorEditorConfiguration", false, "Invalid color space combination");
            return color;
        }
        // Alpha is copied as it is: the sRGB curve applies to the color channels, not to coverage.
        return VQ::Color(convert(color.GetR()), convert(color.GetG()), convert(color.GetB()), color.GetA());
    }

    void GlobalPaintBrushSettings::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        // A reflect context of another kind gives null from the cast, and there is nothing to
        // register with it.
        if (!serialize)
        {
            return;
        }
        serialize->Enum<PaintBrushMode>()
            ->Value("Paintbrush", PaintBrushMode::Paintbrush)
            ->Value("Eyedropper", PaintBrushMode::Eyedropper)
            ->Value("Smooth", PaintBrushMode::Smooth);
        // The only field registered for this class is the brush mode. The color mode is not among
        // the fields here, so this registration does not store it.
        serialize->Class<GlobalPaintBrushSettings, VqFramework::PaintBrushSettings>()->Version(2)->Field(
            "BrushMode", &GlobalPaintBrushSettings::m_brushMode);

        auto* edit = serialize->GetEditContext();
        // The edit context is optional. Serialization is registered above this return, so it works
        // without editor data.
        if (!edit)
        {
            return;
        }
        using Settings = VqFramework::PaintBrushSettings;
        using Blend = VqFramework::PaintBrushBlendMode;
        using Smooth = VqFramework::PaintBrushSmoothMode;
        const VQ::AttributeId visibility(Visibility::AttributeId);
        // The builder lives here: the chained calls below continue on it across statements.
        VQ::EditContext::ClassBuilder builder = edit->Class<Settings>("Paint Brush", "");
        // The sliders are registered on the base class, whose limits and visibility functions are
        // used here. Members are named through the derived class, the form C++ requires when an
        // inherited member is protected. The size limits and step are functions, not constants, so
        // they can follow a changed size range. Color, intensity and opacity each notify a handler
        // of their own, while the other properties here notify OnSettingsChanged.
        VQ::EditContext::ClassBuilder* base = builder.ClassElement(VQ::Crc32("EditorData"), "")
                         ->Attribute(VQ::Crc32("AutoExpand"), true)
                         ->Attribute(VQ::Crc32("DisplayOrder"), 100)
                         ->DataElement(VQ::Crc32("Slider"), &GlobalPaintBrushSettings::m_size, "Size", "Size/diameter of the brush stamp in meters.")
                         ->Attribute(VQ::Crc32("Min"), &Settings::GetSizeMin)
                         ->Attribute(VQ::Crc32("Max"), &Settings::GetSizeMax)
                         ->Attribute(VQ::Crc32("Step"), &Settings::GetSizeStep)
                         ->Attribute(VQ::Crc32("DisplayDecimals"), 2)
                         ->Attribute(VQ::Crc32("Suffix"), " m")
                         ->Attribute(visibility, &Settings::GetSizeVisibility)
                         ->Attribute(VQ::Crc32("ChangeNotify"), &GlobalPaintBrushSettings::OnSettingsChanged)
                         ->DataElement(0, &GlobalPaintBrushSettings::m_brushColor, "Color", "Color of the paint brush.")
                         ->Attribute(VQ::Crc32("ColorEditorConfiguration"), &PaintBrushColorConfiguration)
                         ->Attribute(visibility, &Settings::GetColorVisibility)
                         ->Attribute(VQ::Crc32("ChangeNotify"), &Settings::OnColorChanged);
        // The element is added inside the call and its visibility and handler are chained after
        // it, so all of them land on Intensity. Assigning the result to base lets the next
        // statement go on from the same builder.
        base = PercentSlider(base->DataElement(VQ::Crc32("Slider"), &GlobalPaintBrushSettings::m_intensityPercent, "Intensity",
                   "Intensity/color percent of the paint brush. 0% = black, 100% = white."))
                   ->Attribute(visibility, &Settings::GetIntensityVisibility)
                   ->Attribute(VQ::Crc32("ChangeNotify"), &Settings::OnIntensityChanged);
        base = PercentSlider(base->DataElement(VQ::Crc32("Slider"), &GlobalPaintBrushSettings::m_opacityPercent, "Opacity",
                   "Opacity percent of each paint brush stroke. 0% = transparent, 100% = opaque."))
                   ->Attribute(visibility, &Settings::GetOpacityVisibility)
                   ->Attribute(VQ::Crc32("ChangeNotify"), &Settings::OnOpacityChanged);
        base = PercentSlider(base->DataElement(VQ::Crc32("Slider"), &GlobalPaintBrushSettings::m_hardnessPercent, "Hardness",
                   "Falloff percent around the edges of each paint brush stamp. 0% = soft falloff, 100% = hard edges."))
                   ->Attribute(visibility, &Settings::GetHardnessVisibility)
                   ->Attribute(VQ::Crc32("ChangeNotify"), &GlobalPaintBrushSettings::OnSettingsChanged);
        base = PercentSlider(base->DataElement(VQ::Crc32("Slider"), &GlobalPaintBrushSettings::m_flowPercent, "Flow",
                   "The opacity percent of each paint brush stamp. 0% = transparent, 100% = opaque."))
                   ->Attribute(visibility, &Settings::GetFlowVisibility)
                   ->Attribute(VQ::Crc32("ChangeNotify"), &GlobalPaintBrushSettings::OnSettingsChanged);
        // Distance has its own range and so does not use PercentSlider. The soft limits set the
        // slider's travel to 1 to 100, while the hard limits accept 0 to 300. With a 2 m brush,
        // 100% places stamps 2 m apart and 300% places them 6 m apart, leaving gaps. Further down,
        // a smoothing radius r covers 2r + 1 values per side, so the maximum of 10 means a 21x21
        // kernel.
        base->DataElement(VQ::Crc32("Slider"), &GlobalPaintBrushSettings::m_distancePercent, "Distance",
                "Brush distance to move between stamps in % of brush size. 1% = high overlap, 100% = non-overlapping stamps.")
            ->Attribute(VQ::Crc32("Min"), 0.0f)
            ->Attribute(VQ::Crc32("SoftMin"), 1.0f)
            ->Attribute(VQ::Crc32("SoftMax"), 100.0f)
            ->Attribute(VQ::Crc32("Max"), 300.0f)
            ->Attribute(VQ::Crc32("Step"), 0.5f)
            ->Attribute(VQ::Crc32("DisplayDecimals"), 1)
            ->Attribute(VQ::Crc32("Suffix"), " %")
            ->Attribute(visibility, &Settings::GetDistanceVisibility)
            ->Attribute(VQ::Crc32("ChangeNotify"), &GlobalPaintBrushSettings::OnSettingsChanged)
            ->DataElement(VQ::Crc32("ComboBox"), &GlobalPaintBrushSettings::m_blendMode, "Blend Mode", "Blend mode of the brush stroke.")
            ->EnumAttribute(Blend::Normal, "Normal")
            ->EnumAttribute(Blend::Multiply, "Multiply")
            ->EnumAttribute(Blend::Screen, "Screen")
            ->EnumAttribute(Blend::Add, "Linear Dodge (Add)")
            ->EnumAttribute(Blend::Subtract, "Subtract")
            ->EnumAttribute(Blend::Darken, "Darken (Min)")
            ->EnumAttribute(Blend::Lighten, "Lighten (Max)")
            ->EnumAttribute(Blend::Average, "Average")
            ->EnumAttribute(Blend::Overlay, "Overlay")
            ->Attribute(visibility, &Settings::GetBlendModeVisibility)
            ->Attribute(VQ::Crc32("ChangeNotify"), &GlobalPaintBrushSettings::OnSettingsChanged)
            ->DataElement(VQ::Crc32("ComboBox"), &GlobalPaintBrushSettings::m_smoothMode, "Smooth Mode", "Smooth mode of the brush stroke.")
            ->EnumAttribute(Smooth::Gaussian, "Weighted Average (Gaussian)")
            ->EnumAttribute(Smooth::Mean, "Average (Mean)")
            ->EnumAttribute(Smooth::Median, "Middle Value (Median)")
            ->Attribute(visibility, &Settings::GetSmoothModeVisibility)
            ->Attribute(VQ::Crc32("ChangeNotify"), &GlobalPaintBrushSettings::OnSettingsChanged)
            ->DataElement(VQ::Crc32("Slider"), &GlobalPaintBrushSettings::m_smoothingRadius, "Smoothing Radius",
                "The number of values in each direction to use for smoothing (a radius of 1 = 3x3 smoothing kernel).")
            ->Attribute(VQ::Crc32("Min"), size_t(1))
            ->Attribute(VQ::Crc32("Max"), size_t(10))
            ->Attribute(visibility, &Settings::GetSmoothingRadiusVisibility)
            ->Attribute(VQ::Crc32("ChangeNotify"), &GlobalPaintBrushSettings::OnSettingsChanged);

        // ShowChildrenOnly drops this class's own row and leaves its contents visible. The editor
        // writes m_brushMode directly, without SetBrushMode, which is why the combo box needs
        // OnBrushModeChanged to send the notifications.
        edit->Class<GlobalPaintBrushSettings>("Global Paint Brush Settings", "")
            ->ClassElement(VQ::Crc32("EditorData"), "")
            ->Attribute(VQ::Crc32("AutoExpand"), true)
            ->Attribute(visibility, Visibility::ShowChildrenOnly)
            ->DataElement(VQ::Crc32("ComboBox"), &GlobalPaintBrushSettings::m_brushMode, "Brush Mode", "Brush functionality.")
            ->EnumAttribute(PaintBrushMode::Paintbrush, "Paintbrush")
            ->EnumAttribute(PaintBrushMode::Eyedropper, "Eyedropper")
            ->EnumAttribute(PaintBrushMode::Smooth, "Smooth")
            ->Attribute(VQ::Crc32("ChangeNotify"), &GlobalPaintBrushSettings::OnBrushModeChanged);
    }

    // Stores the mode first, then announces the mode, the visible properties and the settings, in
    // that order. There is no test for an unchanged value, so setting the current mode again
    // repeats all three broadcasts.
    void GlobalPaintBrushSettings::SetBrushMode(PaintBrushMode brushMode)
    {
        m_brushMode = brushMode;
        GlobalPaintBrushSettingsNotificationBus::Broadcast(&GlobalPaintBrushSettingsNotifications::OnPaintBrushModeChanged, m_brushMode);
        GlobalPaintBrushSettingsNotificationBus::Broadcast(&GlobalPaintBrushSettingsNotifications::OnVisiblePropertiesChanged);
        OnSettingsChanged();
    }

    // Switching to or from Monochrome swaps the Color and Intensity properties, hence the
    // visibility broadcast. Listeners get no notification specific to the color mode; they learn
    // of it from the settings object passed by OnSettingsChanged.
    void GlobalPaintBrushSettings::SetColorMode(PaintBrushColorMode colorMode)
    {
        m_colorMode = colorMode;
        GlobalPaintBrushSettingsNotificationBus::Broadcast(&GlobalPaintBrushSettingsNotifications::OnVisiblePropertiesChanged);
        OnSettingsChanged();
    }

    // Runs after the new mode is already in m_brushMode, and sends the same notifications in the
    // same order as SetBrushMode.
    void GlobalPaintBrushSettings::OnBrushModeChanged()
    {
        GlobalPaintBrushSettingsNotificationBus::Broadcast(&GlobalPaintBrushSettingsNotifications::OnPaintBrushModeChanged, m_brushMode);
        GlobalPaintBrushSettingsNotificationBus::Broadcast(&GlobalPaintBrushSettingsNotifications::OnVisiblePropertiesChanged);
        // What follows the settings (the brush's circles) depends on the mode too: a mode picked in the window is
        // announced as one set by the mode buttons is.
        OnSettingsChanged();
    }

    // Announces visibility only; SetColorMode additionally broadcasts the settings.
    void GlobalPaintBrushSettings::OnColorModeChanged()
    {
        GlobalPaintBrushSettingsNotificationBus::Broadcast(&GlobalPaintBrushSettingsNotifications::OnVisiblePropertiesChanged);
    }

    void GlobalPaintBrushSettings::OnSizeRangeChanged()
    {
        // The size slider's limits and step follow the range.
        GlobalPaintBrushSettingsNotificationBus::Broadcast(&GlobalPaintBrushSettingsNotifications::OnVisiblePropertiesChanged);
    }

    // Serves both as the editor's change handler and as the last step of the setters. Listeners
    // receive a reference to this object, not a snapshot. The return value asks the property
    // editor to refresh the displayed values; the direct callers in this class ignore it.
    VQ::u32 GlobalPaintBrushSettings::OnSettingsChanged()
    {
        GlobalPaintBrushSettingsNotificationBus::Broadcast(&GlobalPaintBrushSettingsNotifications::OnSettingsChanged, *this);
        return RefreshValues;
    }

    // These five are hidden for the eyedropper alone. Because they test for inequality, a mode
    // added to the enum would show them by default.
    bool GlobalPaintBrushSettings::GetSizeVisibility() const { return m_brushMode != PaintBrushMode::Eyedropper; }
    bool GlobalPaintBrushSettings::GetHardnessVisibility() const { return m_brushMode != PaintBrushMode::Eyedropper; }
    bool GlobalPaintBrushSettings::GetFlowVisibility() const { return m_brushMode != PaintBrushMode::Eyedropper; }
    bool GlobalPaintBrushSettings::GetDistanceVisibility() const { return m_brushMode != PaintBrushMode::Eyedropper; }
    bool GlobalPaintBrushSettings::GetBlendModeVisibility() const { return m_brushMode != PaintBrushMode::Eyedropper; }
    // The smoothing properties test for equality instead, so a newly added mode would hide them
    // until it is named here.
    bool GlobalPaintBrushSettings::GetSmoothModeVisibility() const { return m_brushMode == PaintBrushMode::Smooth; }
    bool GlobalPaintBrushSettings::GetSmoothingRadiusVisibility() const { return m_brushMode == PaintBrushMode::Smooth; }

    bool GlobalPaintBrushSettings::GetColorVisibility() const
    {
        // Together with GetIntensityVisibility this shows exactly one of Color and Intensity in
        // the paintbrush and eyedropper modes, and neither while smoothing. For example, the
        // eyedropper in Monochrome shows Intensity.
        return m_brushMode != PaintBrushMode::Smooth && m_colorMode != PaintBrushColorMode::Monochrome;
    }

    bool GlobalPaintBrushSettings::GetIntensityVisibility() const
    {
        // The color mode test must stay the exact opposite of the one in GetColorVisibility, or
        // both properties, or neither, would appear for some color mode.
        return m_brushMode != PaintBrushMode::Smooth && m_colorMode == PaintBrushColorMode::Monochrome;
    }
} // namespace VqToolsFramework
