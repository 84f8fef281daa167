/*
 * Turns what the compiler knows of an enum (its underlying type, width and signedness) into the
 * ids and 64-bit values that the non-template functions take. Enum<E>() either reflects E with a
 * new EnumSerializer or, while the context is removing reflection, takes the unreflect path; both
 * give back an EnumBuilder. Further calls are chained on that builder through operator->, with
 * Value and Attribute adding to the enum.
 */
#pragma once
// Enumerations in the serialize context: Enum<E>() registers E as a class whose
// value is stored as its underlying integer (1 to 8 bytes), and the builder's
// Value(name, value) attaches one "EnumValueKey" attribute per constant.

#include <VqCore/Serialization/SerializeContext.h>

#include <type_traits>

namespace VQ
{
    namespace Serialize
    {
        //! One constant of a reflected enum: its value as the underlying integer's bits, and its name.
        struct EnumConstant
        {
            VQ_TYPE_INFO(EnumConstant, "{4A1E5F77-6C0B-4B1E-9E34-7D1D0E2C9F51}")

            u64 m_value = 0;
            VQStd::string m_description;
        };

        //! Stores an enum as its underlying integer of the given width.
        class EnumSerializer : public IDataSerializer
        {
        public:
            EnumSerializer(std::size_t width, bool isSigned);

            std::size_t Save(const void* classPtr, IO::GenericStream& stream, bool isDataBigEndian = false) override;
            bool Load(void* classPtr, IO::GenericStream& stream, unsigned int version, bool isDataBigEndian = false) override;
            std::size_t DataToText(IO::GenericStream& in, IO::GenericStream& out, bool isDataBigEndian) override;
            std::size_t TextToData(const char* text, unsigned int textVersion, IO::GenericStream& stream,
                bool isDataBigEndian = false) override;
            bool CompareValueData(const void* lhs, const void* rhs) override;

        private:
            // At most 8, the constructor's cap; the buffers in the methods depend on it.
            std::size_t m_width;
            // Matters to the text conversions alone; the binary forms copy the bytes as they are.
            bool m_isSigned;
        };

        inline constexpr u32 EnumUnderlyingTypeAttributeId = 0x8C461F93; //!< "EnumUnderlyingType"
        inline constexpr u32 EnumValueKeyAttributeId = 0x04194234; //!< "EnumValueKey"
        inline constexpr u32 EnumTypeAttributeId = 0xB177E1B5; //!< "EnumType"
    } // namespace Serialize

    class SerializeContext::EnumBuilder
    {
    public:
        EnumBuilder(SerializeContext* context, ClassData* classData);
        EnumBuilder(const EnumBuilder&) = delete;
        EnumBuilder& operator=(const EnumBuilder&) = delete;
        EnumBuilder(EnumBuilder&& other) noexcept;
        ~EnumBuilder();

        // Lets the builder that Enum<E>() returns by value be chained with the same arrow as the
        // pointers its methods return.
        EnumBuilder* operator->() { return this; }

        template<class E>
        EnumBuilder* Value(const char* name, E value)
        {
            static_assert(std::is_enum_v<E>, "Value takes a constant of an enum");
            using Underlying = std::underlying_type_t<E>;
            // The cast through the underlying type comes first, so a signed -1 is extended to 64
            // set bits, while an unsigned byte of 255 stays 255.
            return ValueImpl(name, static_cast<u64>(static_cast<Underlying>(value)), VqTypeInfo<E>::Uuid(), VqTypeInfo<E>::Name());
        }

        EnumBuilder* Version(unsigned int version, VersionConverter converter = nullptr);
        EnumBuilder* Serializer(IDataSerializerPtr serializer);
        EnumBuilder* EventHandler(IEventHandler* eventHandler);
        EnumBuilder* DataContainer(IDataContainer* dataContainer);
        EnumBuilder* PersistentId(Serialize::PersistentIdFunction persistentId);

        template<class V>
        EnumBuilder* Attribute(AttributeId attributeId, V&& value)
        {
            // Leaves before CreateAttribute runs, so an inactive builder creates no attribute
            // object.
            if (!IsActive())
            {
                return this;
            }
            // With no current attribute list nothing is created, and AttributeImpl is handed null.
            return AttributeImpl(attributeId, m_currentAttributes ? Internal::CreateAttribute(std::forward<V>(value)) : nullptr);
        }

        ClassData* GetClassData() const { return m_classData; }

    private:
        EnumBuilder* ValueImpl(const char* name, u64 value, const Uuid& enumTypeId, const char* enumTypeName);
        EnumBuilder* AttributeImpl(AttributeId attributeId, ::VQ::Attribute* attribute);
        // The class data is tested first, so a builder without it does not touch m_context.
        bool IsActive() const { return m_classData && !m_context->IsRemovingReflection(); }

        SerializeContext* m_context;
        ClassData* m_classData;
        Serialize::AttributeArray* m_currentAttributes;
    };

    template<class E>
    SerializeContext::EnumBuilder SerializeContext::Enum()
    {
        return Enum<E>(Internal::GetDefaultFactory<E>());
    }

    template<class E>
    SerializeContext::EnumBuilder SerializeContext::Enum(IObjectFactory* factory)
    {
        static_assert(std::is_enum_v<E>, "Enum reflects enumerations only");
        using Underlying = std::underlying_type_t<E>;
        // While reflection is being removed, E is identified by name and id alone and no
        // serializer is created.
        if (IsRemovingReflection())
        {
            return UnreflectEnumInternal(VqTypeInfo<E>::Name(), VqTypeInfo<E>::Uuid());
        }
        // An enum over u16 passes a width of 2 and unsigned here, next to the id of u16 itself.
        return ReflectEnumInternal(VqTypeInfo<E>::Name(), VqTypeInfo<E>::Uuid(), VqTypeInfo<Underlying>::Uuid(), factory,
            new Serialize::EnumSerializer(sizeof(Underlying), std::is_signed_v<Underlying>), Internal::GetAnyCreator<E>());
    }
} // namespace VQ
