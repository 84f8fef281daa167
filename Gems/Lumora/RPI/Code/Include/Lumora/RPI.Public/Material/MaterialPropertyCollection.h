#pragma once
// The current property values of one material at run time, one per property
// of its layout and addressed by the layout's index. Every typed write and
// read is checked against the property's descriptor; image asset references
// become runtime images before they are stored. Two 512-bit sets track
// changes: dirty bits (since the owner last cleared them, so compiling can
// visit only what changed) and override bits (since the last Init, so a later
// Init with another layout keeps what the user changed, by index).
//
// Contract: setters return true only when the stored value changed; a refused
// or equal value changes no value and no flag. Typed reads return the stored
// value or a per-type default, never a reference outside the stored values.
// With no layout bound (before the first Init, or after an Init given none)
// every property has no descriptor, so setters and typed reads refuse. No
// lock: one thread at a time.

#include <Lumora/RPI.Reflect/Material/MaterialFunctor.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertiesLayout.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>

#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <type_traits>

namespace VQ::RPI
{
    class MaterialPropertyCollection
    {
    public:
        using LayoutPtr = VQStd::intrusive_ptr<const MaterialPropertiesLayout>;

        //! The value types with typed access; strings and image asset references have none.
        template<class T>
        static constexpr bool IsTypedValue = std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
            std::is_same_v<T, float> || std::is_same_v<T, VQ::Vector2> || std::is_same_v<T, VQ::Vector3> ||
            std::is_same_v<T, VQ::Vector4> || std::is_same_v<T, VQ::Color> || std::is_same_v<T, Data::Instance<Image>> ||
            std::is_same_v<T, VQ::RHI::SamplerState>;

        //! Binds the layout and stores `values` (one per property, in index order), then carries the
        //! overridden values of the previous state over by index. False on a null layout or when a
        //! value is refused; the state is then as far as it got.
        bool Init(LayoutPtr layout, const VQStd::vector<MaterialPropertyValue>& values);

        template<class T, class = std::enable_if_t<IsTypedValue<T>>>
        bool SetPropertyValue(MaterialPropertyIndex index, const T& value);
        //! Finds or creates the image of the asset (even when the store is then refused) and stores it.
        bool SetPropertyValue(MaterialPropertyIndex index, const Data::Asset<ImageAsset>& imageAsset);
        //! Dispatches on the alternative; refuses the empty value and strings (an enum must arrive as its number).
        bool SetPropertyValue(MaterialPropertyIndex index, const MaterialPropertyValue& value);

        //! The stored T, or T's default when the access fails.
        template<class T, class = std::enable_if_t<IsTypedValue<T>>>
        const T& GetPropertyValue(MaterialPropertyIndex index) const;
        //! The stored value, or one process-wide empty value for an index past the values.
        const MaterialPropertyValue& GetPropertyValue(MaterialPropertyIndex index) const;
        const VQStd::vector<MaterialPropertyValue>& GetPropertyValues() const { return m_propertyValues; }

        //! All 512 bits, also those past the last property.
        void SetAllPropertyDirtyFlags() { m_propertyDirtyFlags.set(); }
        void ClearAllPropertyDirtyFlags() { m_propertyDirtyFlags.reset(); }
        const MaterialPropertyFlags& GetPropertyDirtyFlags() const { return m_propertyDirtyFlags; }

        //! A new reference to the bound layout; null when none is bound.
        LayoutPtr GetMaterialPropertiesLayout() const { return m_layout; }

        //! Whether a T may be stored in the described property; warns why not.
        template<class T, class = std::enable_if_t<IsTypedValue<T>>>
        bool ValidatePropertyAccess(const MaterialPropertyDescriptor* descriptor) const;

    private:
        const MaterialPropertyDescriptor* GetDescriptor(MaterialPropertyIndex index) const;
        bool SetImageAsset(MaterialPropertyIndex index, Data::Asset<ImageAsset> imageAsset);

        LayoutPtr m_layout;
        VQStd::vector<MaterialPropertyValue> m_propertyValues;
        MaterialPropertyFlags m_propertyDirtyFlags;
        MaterialPropertyFlags m_propertyOverrideFlags;
        //! The property name of each value, from the layout the values were stored under: an Init given no layout
        //! keeps the values, and the next Init carries their overrides by these names.
        VQStd::vector<VQ::Name> m_propertyValueNames;
    };
} // namespace VQ::RPI
