/*
 * Stores a material's property values in slots that match the indices of its layout, and admits a
 * value only when its type fits the property's descriptor. Variants and image assets are unwrapped
 * or resolved first and end in the typed SetPropertyValue, which stores the value and sets the
 * slot's dirty and override bits. Typed reads return a reference to the slot or to a shared
 * default. Init has to run first, since without a layout there are no descriptors and writes are
 * refused; running it again swaps the layout and carries overridden values over by property name.
 */
#include <Lumora/RPI.Public/Material/MaterialPropertyCollection.h>

#include <Lumora/RPI.Public/Image/AttachmentImage.h>
#include <Lumora/RPI.Public/Image/StreamingImage.h>
#include <Lumora/RPI.Reflect/Image/AttachmentImageAsset.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>
#include <Lumora/RPI.Reflect/Validation.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Debug/Report.h>

#include <type_traits>
#include <variant>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* Window = "MaterialPropertyCollection";

        // The typed getter returns references, so its fallback has to outlive the call: one static
        // per type, made on first use. T{} gives false, 0 or a null image instance.
        template<class T>
        const T& DefaultValue()
        {
            static const T value{};
            return value;
        }
        // Math types start uninitialised; their typed reads fall back to zero.
        template<>
        const VQ::Vector2& DefaultValue<VQ::Vector2>()
        {
            static const VQ::Vector2 value(0.0f);
            return value;
        }
        template<>
        const VQ::Vector3& DefaultValue<VQ::Vector3>()
        {
            static const VQ::Vector3 value(0.0f);
            return value;
        }
        template<>
        const VQ::Vector4& DefaultValue<VQ::Vector4>()
        {
            static const VQ::Vector4 value(0.0f);
            return value;
        }
        template<>
        const VQ::Color& DefaultValue<VQ::Color>()
        {
            static const VQ::Color value(0.0f, 0.0f, 0.0f, 0.0f);
            return value;
        }

        //! Whether a T may be stored in a property of the data type: each data type takes one value
        //! type, and an enum takes its number. Decided on the enumerator, as every write asks it.
        template<class T>
        constexpr bool Accepts(MaterialPropertyDataType dataType)
        {
            switch (dataType)
            {
            case MaterialPropertyDataType::Bool:
                return std::is_same_v<T, bool>;
            case MaterialPropertyDataType::Int:
                return std::is_same_v<T, int32_t>;
            case MaterialPropertyDataType::UInt:
            case MaterialPropertyDataType::Enum:
                return std::is_same_v<T, uint32_t>;
            case MaterialPropertyDataType::Float:
                return std::is_same_v<T, float>;
            case MaterialPropertyDataType::Vector2:
                return std::is_same_v<T, VQ::Vector2>;
            case MaterialPropertyDataType::Vector3:
                return std::is_same_v<T, VQ::Vector3>;
            case MaterialPropertyDataType::Vector4:
                return std::is_same_v<T, VQ::Vector4>;
            case MaterialPropertyDataType::Color:
                return std::is_same_v<T, VQ::Color>;
            case MaterialPropertyDataType::Image:
                return std::is_same_v<T, Data::Instance<Image>>;
            case MaterialPropertyDataType::SamplerState:
                return std::is_same_v<T, VQ::RHI::SamplerState>;
            // A data type without a case is refused for every T, so a new enumerator needs a case
            // here before its values can be written or, with validation on, read.
            default:
                return false;
            }
        }

        VQStd::string IdText(const VQ::Uuid& id)
        {
            return id.ToString<VQStd::string>();
        }

        //! The reference as one of a derived image asset type, keeping the data only when it is of that type.
        template<class DerivedAsset>
        Data::Asset<DerivedAsset> AsDerived(const Data::Asset<ImageAsset>& reference)
        {
            if (reference.GetData() && reference.GetData()->RTTI_IsTypeOf(VQ::VqTypeInfo<DerivedAsset>::Uuid()))
            {
                return Data::Asset<DerivedAsset>(reference);
            }
            // Without matching data, only id, type, hint and load behaviour cross over. The type
            // is copied from the reference and not set to DerivedAsset, which is why SetImageAsset
            // puts the resolved type into references that have no data.
            Data::Asset<DerivedAsset> derived(reference.GetId(), reference.GetType(), reference.GetHint());
            derived.SetAutoLoadBehavior(reference.GetAutoLoadBehavior());
            return derived;
        }
    } // namespace

    const MaterialPropertyDescriptor* MaterialPropertyCollection::GetDescriptor(MaterialPropertyIndex index) const
    {
        return m_layout ? m_layout->GetPropertyDescriptor(index) : nullptr;
    }

    // Shared gate of the typed getter and setter. It judges the descriptor alone and does not look
    // at the slot, so both callers still check the index against m_propertyValues.
    template<class T, class>
    bool MaterialPropertyCollection::ValidatePropertyAccess(const MaterialPropertyDescriptor* descriptor) const
    {
        if (!descriptor)
        {
            VQ_Warning(Window, false, "MaterialPropertyDescriptor is null");
            return false;
        }
        if (Accepts<T>(descriptor->GetDataType()))
        {
            return true;
        }
        VQ_Warning(Window, false, "Material property '%s': Accessed as type %s but is type %s", descriptor->GetName().GetCStr(),
            GetMaterialPropertyDataTypeString(VQ::VqTypeInfo<T>::Uuid()).c_str(), ToString(descriptor->GetDataType()));
        return false;
    }

    // Returns true only if the stored value changed, so false means either a refused access or an
    // equal value. Checks run from index to descriptor type to slot bounds, and nothing is
    // modified until they all pass.
    template<class T, class>
    bool MaterialPropertyCollection::SetPropertyValue(MaterialPropertyIndex index, const T& value)
    {
        if (index.IsNull())
        {
            VQ_Assert(false, "SetPropertyValue: Invalid MaterialPropertyIndex");
            return false;
        }
        if (!ValidatePropertyAccess<T>(GetDescriptor(index)))
        {
            return false;
        }
        // A layout with more properties than values (an Init given too few) has descriptors without
        // slots, and the flag sets end at 512: neither may be written past.
        const uint32_t slot = index.GetIndex();
        if (slot >= m_propertyValues.size() || slot >= MaterialPropertyFlagCount)
        {
            VQ_Error(Window, false, "Property index out of range.");
            return false;
        }
        MaterialPropertyValue& stored = m_propertyValues[slot];
        if (T* current = std::get_if<T>(&stored.GetVariant()))
        {
            // An equal write leaves both flags as they were: writing 0.5 over 0.5 neither dirties
            // the property nor marks it as overridden.
            if (*current == value)
            {
                return false;
            }
            // Same alternative: assigned in place, without replacing the variant.
            *current = value;
        }
        else
        {
            stored = MaterialPropertyValue(value);
        }
        // The setter cannot tell a default from an override, so it marks both; Init clears the
        // override bits once its defaults are stored.
        m_propertyDirtyFlags.set(slot);
        m_propertyOverrideFlags.set(slot);
        return true;
    }

    // Assets are not stored as such, since no data type accepts them; the slot receives the image
    // instance made from the asset.
    bool MaterialPropertyCollection::SetPropertyValue(MaterialPropertyIndex index, const Data::Asset<ImageAsset>& imageAsset)
    {
        return SetImageAsset(index, imageAsset);
    }

    // Turns an asset reference into a live image and stores that. The parameter is taken by value
    // because the reference may be replaced below. An invalid id is a legitimate request: it
    // stores a null image, which clears the property.
    bool MaterialPropertyCollection::SetImageAsset(MaterialPropertyIndex index, Data::Asset<ImageAsset> imageAsset)
    {
        if (!imageAsset.GetId().IsValid())
        {
            return SetPropertyValue(index, Data::Instance<Image>());
        }

        const VQ::Uuid streamingType = VQ::VqTypeInfo<StreamingImageAsset>::Uuid();
        const VQ::Uuid attachmentType = VQ::VqTypeInfo<AttachmentImageAsset>::Uuid();
        Data::AssetType type = imageAsset.GetType();
        // A reference may carry some other type, which would not tell which image class to create,
        // so the catalogue is asked by asset id. A type that still matches neither class ends in
        // the error branch below.
        if (type != streamingType && type != attachmentType)
        {
            Data::AssetInfo info;
            Data::AssetCatalogRequestBus::BroadcastResult(info, &Data::AssetCatalogRequests::GetAssetInfoById, imageAsset.GetId());
            type = info.m_assetType;
        }
        // With no data present the reference is rebuilt with the resolved type, because AsDerived
        // copies the type it finds, and with QueueLoad in place of the caller's load behaviour.
        if (!imageAsset.GetData())
        {
            Data::Asset<ImageAsset> queued(imageAsset.GetId(), type, imageAsset.GetHint());
            queued.SetAutoLoadBehavior(Data::AssetLoadBehavior::QueueLoad);
            imageAsset = queued;
        }

        Data::Instance<Image> image;
        if (type == streamingType)
        {
            image = StreamingImage::FindOrCreate(AsDerived<StreamingImageAsset>(imageAsset)).get();
        }
        else if (type == attachmentType)
        {
            image = AttachmentImage::FindOrCreate(AsDerived<AttachmentImageAsset>(imageAsset)).get();
        }
        else
        {
            VQ_Error(Window, false, "Unsupported image asset type: %s", IdText(type).c_str());
            return false;
        }
        // A failed creation returns before the store, so the property keeps its former image.
        if (!image)
        {
            VQ_Error(Window, false, "Image asset could not be loaded");
            return false;
        }
        return SetPropertyValue(index, image);
    }

    // Dispatches on what the variant holds. The result has the same meaning as the typed setter's,
    // so an equal value gives false here too.
    bool MaterialPropertyCollection::SetPropertyValue(MaterialPropertyIndex index, const MaterialPropertyValue& value)
    {
        return std::visit(
            [this, index](const auto& held) -> bool
            {
                using Held = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<Held, std::monostate>)
                {
                    if (const MaterialPropertyDescriptor* descriptor = GetDescriptor(index))
                    {
                        VQ_Assert(false, "Empty value found for material property '%s'", descriptor->GetName().GetCStr());
                    }
                    else
                    {
                        VQ_Assert(false, "Empty value found for material property [%d], and this property does not have a descriptor.",
                            static_cast<int>(index.GetIndex()));
                    }
                    return false;
                }
                else if constexpr (std::is_same_v<Held, Data::Asset<ImageAsset>>)
                {
                    return SetImageAsset(index, held);
                }
                else if constexpr (std::is_same_v<Held, VQStd::string>)
                {
                    VQ_Assert(false, "Unhandled material property value type");
                    return false;
                }
                else
                {
                    return SetPropertyValue<Held>(index, held);
                }
            },
            value.GetVariant());
    }

    // The returned reference points into m_propertyValues or at a static default. Init rebuilds
    // the vector, so a reference must not be kept across it.
    template<class T, class>
    const T& MaterialPropertyCollection::GetPropertyValue(MaterialPropertyIndex index) const
    {
        // This block adds messages and the descriptor check. With validation off, a wrong T is
        // still caught because the slot's own type is tested below, but the caller then gets the
        // default without any message.
        if (Validation::s_isEnabled)
        {
            if (index.IsNull())
            {
                VQ_Assert(false, "GetPropertyValue: Invalid MaterialPropertyIndex");
                return DefaultValue<T>();
            }
            if (!ValidatePropertyAccess<T>(GetDescriptor(index)))
            {
                return DefaultValue<T>();
            }
        }
        // Without the checks the index is still bounded: a null or past-the-end index gives the default.
        if (index.IsNull() || index.GetIndex() >= m_propertyValues.size())
        {
            return DefaultValue<T>();
        }
        const MaterialPropertyValue& stored = m_propertyValues[index.GetIndex()];
        // Also fails for a slot that is still empty, as left by an Init that stopped at an earlier
        // value.
        if (stored.Is<T>())
        {
            return stored.GetValue<T>();
        }
        if (Validation::s_isEnabled)
        {
            const MaterialPropertyDescriptor* descriptor = GetDescriptor(index);
            VQ_Assert(false, "Material property '%s': Stored property value has the wrong data type. Expected %s but is %s.",
                descriptor ? descriptor->GetName().GetCStr() : "", IdText(VQ::VqTypeInfo<T>::Uuid()).c_str(),
                IdText(stored.GetTypeId()).c_str());
        }
        return DefaultValue<T>();
    }

    // Gives the slot with whatever type it holds, without a type check. The empty value is static
    // so that the returned reference stays valid after an error.
    const MaterialPropertyValue& MaterialPropertyCollection::GetPropertyValue(MaterialPropertyIndex index) const
    {
        if (index.GetIndex() < m_propertyValues.size())
        {
            return m_propertyValues[index.GetIndex()];
        }
        VQ_Error(Window, false, "Property index out of range.");
        static const MaterialPropertyValue empty;
        return empty;
    }

    // Replaces layout and values, then reapplies overrides. A null layout returns early with the
    // old values, names and flags still in place but m_layout already null; a rejected default
    // returns with the slots before it filled. Overrides that find no place do not make it fail.
    bool MaterialPropertyCollection::Init(LayoutPtr layout, const VQStd::vector<MaterialPropertyValue>& values)
    {
        m_layout = std::move(layout);
        if (!m_layout)
        {
            VQ_Error(Window, false, "MaterialPropertiesLayout is invalid");
            return false;
        }
        // Names the overridden values below, when they had names.
        const VQStd::vector<VQ::Name> previousNames = std::move(m_propertyValueNames);

        const MaterialPropertyFlags previousOverrides = m_propertyOverrideFlags;
        const VQStd::vector<MaterialPropertyValue> previousValues = m_propertyValues;
        // Given the values it holds, the collection reads them from the copy: emptied below, they would be lost.
        const VQStd::vector<MaterialPropertyValue>& defaults = &values == &m_propertyValues ? previousValues : values;

        // Clearing first matters: resize alone would keep old values, and SetPropertyValue returns
        // false for an equal one, so an old 0.5 meeting a default of 0.5 would look like a
        // rejected default and abort Init.
        m_propertyValues.clear();
        m_propertyValues.resize(defaults.size());
        m_propertyValueNames.assign(defaults.size(), VQ::Name());
        for (std::size_t i = 0; i < defaults.size(); ++i)
        {
            // An index the layout does not describe keeps an empty name, and an empty name makes
            // the next Init fall back to the index.
            if (const MaterialPropertyDescriptor* descriptor = m_layout->GetPropertyDescriptor(MaterialPropertyIndex(static_cast<uint32_t>(i))))
            {
                m_propertyValueNames[i] = descriptor->GetName();
            }
        }
        VQ_Assert(defaults.size() == m_layout->GetPropertyCount(), "The number of properties in this material doesn't match the property layout");
        VQ_Assert(defaults.size() <= MaterialPropertyFlagCount, "Too many material properties. Max is %d.", static_cast<int>(MaterialPropertyFlagCount));

        for (std::size_t i = 0; i < defaults.size(); ++i)
        {
            if (!SetPropertyValue(MaterialPropertyIndex(static_cast<uint32_t>(i)), defaults[i]))
            {
                // What this Init stored are defaults, and the values the old override bits stood for are gone: kept,
                // the bits would carry these defaults over as overrides into the next Init.
                m_propertyOverrideFlags.reset();
                return false;
            }
        }

        // Storing the defaults marked them as overrides. The dirty bits stay set, so the defaults
        // still count as changed.
        m_propertyOverrideFlags.reset();
        const std::size_t carried = std::min<std::size_t>(previousValues.size(), MaterialPropertyFlagCount);
        for (std::size_t i = 0; i < carried; ++i)
        {
            if (!previousOverrides.test(i))
            {
                continue;
            }
            // An override belongs to its property: a new layout that inserts, removes or reorders properties
            // must not hand it to whichever property now stands at its old index.
            MaterialPropertyIndex target(static_cast<uint32_t>(i));
            if (i < previousNames.size() && !previousNames[i].IsEmpty())
            {
                // If B was overridden at index 1 and the new layout is X, A, B, its value goes to
                // index 2. A name the new layout lacks drops the override.
                target = m_layout->FindPropertyIndex(previousNames[i]);
                if (target.IsNull())
                {
                    continue;
                }
            }
            // The result is not checked: a value whose type the new property refuses leaves the
            // new default, and one equal to that default leaves the override bit clear.
            SetPropertyValue(target, previousValues[i]);
        }
        return true;
    }

// The template bodies live in this source file, so other translation units can link only against
// the types instantiated here. The list matches the value types in Accepts; a new one has to be
// added in both places. The void fills the second template parameter.
#define VQ_MATERIAL_PROPERTY_COLLECTION_TYPED(T)                                                                         \
    template bool MaterialPropertyCollection::SetPropertyValue<T, void>(MaterialPropertyIndex, const T&);               \
    template const T& MaterialPropertyCollection::GetPropertyValue<T, void>(MaterialPropertyIndex) const;               \
    template bool MaterialPropertyCollection::ValidatePropertyAccess<T, void>(const MaterialPropertyDescriptor*) const;

    VQ_MATERIAL_PROPERTY_COLLECTION_TYPED(bool)
    VQ_MATERIAL_PROPERTY_COLLECTION_TYPED(int32_t)
    VQ_MATERIAL_PROPERTY_COLLECTION_TYPED(uint32_t)
    VQ_MATERIAL_PROPERTY_COLLECTION_TYPED(float)
    VQ_MATERIAL_PROPERTY_COLLECTION_TYPED(VQ::Vector2)
    VQ_MATERIAL_PROPERTY_COLLECTION_TYPED(VQ::Vector3)
    VQ_MATERIAL_PROPERTY_COLLECTION_TYPED(VQ::Vector4)
    VQ_MATERIAL_PROPERTY_COLLECTION_TYPED(VQ::Color)
    VQ_MATERIAL_PROPERTY_COLLECTION_TYPED(Data::Instance<Image>)
    VQ_MATERIAL_PROPERTY_COLLECTION_TYPED(VQ::RHI::SamplerState)
#undef VQ_MATERIAL_PROPERTY_COLLECTION_TYPED
} // namespace VQ::RPI
