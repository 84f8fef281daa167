#pragma once
// The properties of a material type: one descriptor per property at a dense
// index, and the map from property name to index. The material type asset
// creator fills a layout once (at most 512 properties); from then on it is
// shared read-only, by counted pointer, with every material asset, runtime
// material and property collection of the type, so any number of threads may
// read it.

#include <Lumora/RHI.Reflect/NameIdReflectionMap.h>
#include <Lumora/RPI.Reflect/Material/MaterialPropertyDescriptor.h>

#include <VqCore/std/smart_ptr/intrusive_ptr.h>

namespace VQ::RPI
{
    class MaterialTypeAssetCreator;
    struct MaterialPropertiesLayoutTester;

    class MaterialPropertiesLayout : public VQStd::intrusive_base
    {
    public:
        VQ_TYPE_INFO(MaterialPropertiesLayout, "{0CBBC21F-700A-45AD-84FF-67B0210E79CA}");

        //! The most properties one layout addresses (the width of the property flag sets).
        static constexpr uint32_t MaxPropertyCount = 512;

        //! Registers the layout, its name map and the descriptor types.
        static void Reflect(VQ::ReflectContext* context);

        // Shared read-only, so counted pointers to a const layout may hold it too.
        void add_ref() const { const_cast<MaterialPropertiesLayout*>(this)->intrusive_base::add_ref(); }
        void release() const { const_cast<MaterialPropertiesLayout*>(this)->intrusive_base::release(); }

        std::size_t GetPropertyCount() const { return m_materialPropertyDescriptors.size(); }
        //! The index of the property of that name, or the null index.
        MaterialPropertyIndex FindPropertyIndex(const VQ::Name& propertyId) const;
        //! Null for the null index and for any index not below the count.
        const MaterialPropertyDescriptor* GetPropertyDescriptor(MaterialPropertyIndex index) const;

    private:
        // The creator fills the layout; the tester builds layouts for the tests of its readers.
        friend class MaterialTypeAssetCreator;
        friend struct MaterialPropertiesLayoutTester;

        VQ::RHI::NameIdReflectionMap<MaterialPropertyIndex> m_materialPropertyIndexes;
        VQStd::vector<MaterialPropertyDescriptor> m_materialPropertyDescriptors;
    };
} // namespace VQ::RPI
