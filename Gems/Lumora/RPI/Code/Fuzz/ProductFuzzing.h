#pragma once
// What the stored-product fuzzers share: one quiet trace and one serialize
// context per process, which knows the names, asset references and hardware
// interface descriptors every product stores and then the classes of the one
// product under test; and the load of an input, as a whole object stream, in
// place into that product.

#include "../../../../../Code/Framework/VqCore/Fuzz/QuietTrace.h"

#include <Lumora/RHI/ReflectSystemComponent.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Name/NameDictionary.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstddef>
#include <cstdint>

namespace VqFuzz
{
    //! The process's context: made by the first call, with the trace installed before anything is reflected, the
    //! shared classes and then what `reflectProduct` adds. Later calls return the same context and ignore their argument.
    template<class ReflectProduct>
    VQ::SerializeContext* ProductContext(ReflectProduct reflectProduct)
    {
        static QuietTrace s_trace;
        static VQ::SerializeContext* s_context = [&]()
        {
            VQ::NameDictionary::Create();
            auto* context = new VQ::SerializeContext();
            VQ::RHI::ReflectSystemComponent::Reflect(context);
            VQ::Data::AssetData::Reflect(context);
            VQ::Name::Reflect(context);
            reflectProduct(context);
            return context;
        }();
        return s_context;
    }

    //! Whether the input loads into `product`; false when the stream is refused.
    template<class ProductT>
    bool LoadProduct(const uint8_t* data, size_t size, VQ::SerializeContext* context, ProductT& product)
    {
        VQ::IO::MemoryStream in(data, size);
        return VQ::Utils::LoadObjectFromStreamInPlace(in, context, VQ::VqTypeInfo<ProductT>::Uuid(), &product);
    }
} // namespace VqFuzz
