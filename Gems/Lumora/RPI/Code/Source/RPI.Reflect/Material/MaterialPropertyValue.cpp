/*
 * Holds the conversions between a type-erased any, the variant m_value and a value cast to another
 * type, together with the equality rule for material property values. FromAny lets the variant
 * take the types it knows, and only then turns asset ids and other asset references into image
 * asset references. ToAny is the way back out. An empty value stands for nothing set in both
 * directions, and it is also what an unsupported type ends up as.
 */
#include <Lumora/RPI.Reflect/Material/MaterialPropertyValue.h>

#include <Lumora/RPI.Reflect/Image/AttachmentImageAsset.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/VariantValueCast.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <utility>

namespace VQ::RPI
{
    namespace
    {
        using ImageAssetReference = Data::Asset<ImageAsset>;

        // Callers test m_assetId of the result before using its type and path: an invalid id means
        // the catalog supplied no entry.
        Data::AssetInfo CatalogInfo(const Data::AssetId& id)
        {
            Data::AssetInfo info;
            Data::AssetCatalogRequestBus::BroadcastResult(info, &Data::AssetCatalogRequests::GetAssetInfoById, id);
            return info;
        }

        //! A reference that is not loaded, of the given type, as the catalog-less forms of FromAny make it.
        ImageAssetReference QueuedReference(const Data::AssetId& id, const Data::AssetType& type, const VQStd::string& hint)
        {
            ImageAssetReference reference(id, type, hint);
            reference.SetAutoLoadBehavior(Data::AssetLoadBehavior::QueueLoad);
            return reference;
        }

        // The pointer form of any_cast gives null unless the held type matches exactly. A
        // reference to a derived image asset is not found as a reference to its base, so each
        // derived type is asked for by itself.
        template<class DerivedImageAsset>
        const Data::Asset<DerivedImageAsset>* AsDerivedImage(const VQStd::any& value)
        {
            return VQStd::any_cast<Data::Asset<DerivedImageAsset>>(&value);
        }
    } // namespace

    void MaterialPropertyValue::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The variant's own type info is registered ahead of the class that has it as a field.
            VQ::SerializeGenericTypeInfo<ValueType>::GetGenericInfo()->Reflect(serialize);
            serialize->Class<MaterialPropertyValue>()->Version(1)->Field("Value", &MaterialPropertyValue::m_value);
        }
    }

    MaterialPropertyValue MaterialPropertyValue::FromAny(const VQStd::any& value)
    {
        if (!value.has_value())
        {
            return {};
        }
        ValueType held;
        if (VQ::VariantValueCast::FromAny(value, held))
        {
            return MaterialPropertyValue(std::move(held));
        }
        // Asset ids and references of other asset types become image asset references.
        if (const auto* id = VQStd::any_cast<Data::AssetId>(&value))
        {
            const Data::AssetInfo info = CatalogInfo(*id);
            if (info.m_assetId.IsValid())
            {
                return QueuedReference(*id, info.m_assetType, info.m_relativePath);
            }
            // Without a catalog entry the real type is unknown. The id is kept, the type is taken
            // to be a streaming image and the hint stays empty.
            return QueuedReference(*id, VQ::VqTypeInfo<StreamingImageAsset>::Uuid(), {});
        }
        if (const auto* generic = VQStd::any_cast<Data::Asset<Data::AssetData>>(&value))
        {
            const Data::AssetInfo info = CatalogInfo(generic->GetId());
            if (info.m_assetId.IsValid())
            {
                // Here the id comes from the catalog entry, while the branch for a bare id keeps
                // the id it was given.
                return QueuedReference(info.m_assetId, info.m_assetType, info.m_relativePath);
            }
            return ImageAssetReference(*generic);
        }
        // A typed reference already tells its asset type, so the catalog is not asked and the hint
        // is carried over.
        if (const auto* streaming = AsDerivedImage<StreamingImageAsset>(value))
        {
            return QueuedReference(streaming->GetId(), VQ::VqTypeInfo<StreamingImageAsset>::Uuid(), streaming->GetHint());
        }
        if (const auto* attachment = AsDerivedImage<AttachmentImageAsset>(value))
        {
            return QueuedReference(attachment->GetId(), VQ::VqTypeInfo<AttachmentImageAsset>::Uuid(), attachment->GetHint());
        }
        // The caller receives the same empty value as for an empty any, so this warning is the
        // only sign of an unsupported type.
        VQ_Warning("MaterialPropertyValue", false, "Cannot convert any to variant. Type in any is: %s.",
            VQ::Serialize::GetAnyTypeId(value).ToString<VQStd::string>().c_str());
        return {};
    }

    VQStd::any MaterialPropertyValue::ToAny(const MaterialPropertyValue& value)
    {
        return std::visit(
            [](const auto& held) -> VQStd::any
            {
                if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>)
                {
                    // An empty any rather than one holding a monostate: FromAny turns it back into
                    // an empty value through its first test.
                    return {};
                }
                else
                {
                    return VQStd::any(held);
                }
            },
            value.m_value);
    }

    VQ::Uuid MaterialPropertyValue::GetTypeId() const
    {
        // The table is indexed by the variant's position, so its entries have to follow the order
        // of the alternatives in ValueType.
        return VQ::VariantValueCast::AlternativeTypeIds<ValueType>()[m_value.index()];
    }

    MaterialPropertyValue MaterialPropertyValue::CastToType(const VQ::Uuid& typeId) const
    {
        ValueType converted;
        // A failed cast returns an unchanged copy. A caller that must know whether it worked can
        // compare GetTypeId() of the result with the type asked for.
        return VQ::VariantValueCast::Cast(m_value, typeId, converted) ? MaterialPropertyValue(std::move(converted)) : *this;
    }

    bool MaterialPropertyValue::operator==(const MaterialPropertyValue& other) const
    {
        // Values of different alternatives are never equal, even if they stand for the same
        // number. The test also has to come first because std::get below throws when the other
        // side holds another alternative.
        if (m_value.index() != other.m_value.index())
        {
            return false;
        }
        return std::visit(
            [&other](const auto& held) -> bool
            {
                using Held = std::decay_t<decltype(held)>;
                const Held& theirs = std::get<Held>(other.m_value);
                if constexpr (std::is_same_v<Held, std::monostate>)
                {
                    return true;
                }
                else if constexpr (std::is_same_v<Held, ImageAssetReference>)
                {
                    // Only the ids count: two references to one asset are equal even if their
                    // hints or load behaviors differ.
                    return held.GetId() == theirs.GetId();
                }
                else if constexpr (std::is_same_v<Held, Data::Instance<Image>>)
                {
                    // Instances are compared by identity, so two separate instances with the same
                    // content differ.
                    return held.get() == theirs.get();
                }
                else
                {
                    return held == theirs;
                }
            },
            m_value);
    }
} // namespace VQ::RPI
