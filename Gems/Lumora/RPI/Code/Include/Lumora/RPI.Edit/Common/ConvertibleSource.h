#pragma once
// A source record that an asset builder turns into product data of another
// type: Convert answers the product's type id and a new object of it.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

#include <memory>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class ConvertibleSource
    {
    public:
        VQ_RTTI(ConvertibleSource, "{478DDAAC-E4A4-47B1-8E83-62F239D5BB57}");
        VQ_CLASS_ALLOCATOR(ConvertibleSource, VQ::SystemAllocator)

        static void Reflect(VQ::ReflectContext* context);

        virtual ~ConvertibleSource() = default;

        //! False unless a source overrides it.
        virtual bool Convert(VQ::Uuid& outTypeId, std::shared_ptr<void>& outData) const;
    };
} // namespace VQ::RPI
