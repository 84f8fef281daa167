#pragma once
// The address of one value inside a reflected object: the chain of steps from
// the root down to it, each a class member or a container entry. Addresses are
// the keys of data patches and of their per-address flag maps; two addresses
// are equal when their step keys are, whatever the recorded types, versions
// or texts. The stored form is a text path, one "/"-terminated text per step:
//   member:          Class({TYPE-ID})::member·version/
//   container entry: Class({TYPE-ID})#key·version/
//   legacy:          key/
// Stored addresses are outside input: a malformed path fails to load, leaves
// the address empty and marks it invalid.

#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/Serialization/SerializeInterfaces.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <string_view>

namespace VQ
{
    class SerializeContext;

    namespace Serialize
    {
        class ClassData;
        class ClassElement;
    } // namespace Serialize

    namespace DataPatchInternal
    {
        class AddressTypeElement
        {
        public:
            enum class ElementType : u8
            {
                Member = 0,
                ContainerEntry = 1,
                Legacy = 2, //!< a bare number, the oldest stored form
            };

            static constexpr u64 InvalidKey = 0xFFFFFFFFFFFFFFFFull;
            static constexpr u32 InvalidVersion = 0xFFFFFFFFu;

            AddressTypeElement() = default;
            //! The class record gives the type id, version and class name of the reached value.
            AddressTypeElement(u64 key, const Serialize::ClassData* classData, const Serialize::ClassElement* classElement, ElementType kind);
            AddressTypeElement(Crc32 key, const Serialize::ClassData* classData, const Serialize::ClassElement* classElement, ElementType kind)
                : AddressTypeElement(static_cast<u64>(static_cast<u32>(key)), classData, classElement, kind)
            {
            }
            //! The model's member renamed: its type id kept, the key and text made from the new name. The class
            //! name is looked up in the context (the application's when null).
            AddressTypeElement(std::string_view newName, u32 version, const AddressTypeElement& model, SerializeContext* context = nullptr);
            //! The model retyped: key and text kept.
            AddressTypeElement(const Uuid& typeId, u32 version, const AddressTypeElement& model);

            bool operator==(const AddressTypeElement& other) const { return m_key == other.m_key; }
            bool operator!=(const AddressTypeElement& other) const { return m_key != other.m_key; }

            const Uuid& GetElementTypeId() const { return m_typeId; }
            const VQStd::string& GetPathElement() const { return m_pathText; }
            u64 GetAddressElement() const { return m_key; }
            u32 GetElementVersion() const { return m_typeVersion; }
            bool IsValid() const { return m_isValid; }

            Uuid m_typeId;
            VQStd::string m_pathText; //!< the step's stored text, ending with "/"
            u64 m_key = InvalidKey; //!< member name CRC, container entry key, or legacy number
            u32 m_typeVersion = InvalidVersion;
            bool m_isValid = false;
        };

        //! Steps root first.
        class AddressType : public VQStd::vector<AddressTypeElement>
        {
        public:
            VQ_TYPE_INFO(AddressType, "{90752F2D-CBD3-4EE9-9CDD-447E797C8408}")

            using VQStd::vector<AddressTypeElement>::vector;

            bool IsValid() const { return m_isValid; }
            void SetValid(bool valid) { m_isValid = valid; }
            bool IsFromLegacy() const { return m_isLegacy; }
            void SetLegacy(bool legacy) { m_isLegacy = legacy; }

            //! Equal step keys, pairwise.
            bool operator==(const AddressType& other) const;
            bool operator!=(const AddressType& other) const { return !(*this == other); }

            //! The concatenated step texts.
            VQStd::string ToPathText() const;

        private:
            bool m_isValid = true;
            bool m_isLegacy = false;
        };

        struct AddressTypeHash
        {
            std::size_t operator()(const AddressType& address) const;
        };

        //! The stored form of an address: its path text, the same bytes in every stream encoding.
        class AddressTypeSerializer : public Serialize::IDataSerializer
        {
        public:
            std::size_t Save(const void* classPtr, IO::GenericStream& stream, bool isDataBigEndian = false) override;
            //! Version 0 is the oldest form (native-order 64-bit keys), any other the path form.
            bool Load(void* classPtr, IO::GenericStream& stream, unsigned int version, bool isDataBigEndian = false) override;
            std::size_t DataToText(IO::GenericStream& in, IO::GenericStream& out, bool isDataBigEndian) override;
            //! Text version 0 is hexadecimal digit pairs; any other the path itself.
            std::size_t TextToData(const char* text, unsigned int textVersion, IO::GenericStream& stream, bool isDataBigEndian = false) override;
            bool CompareValueData(const void* lhs, const void* rhs) override;

            AddressTypeElement LoadAddressElementFromPath(std::string_view pathElement) const;
            //! A number-only step text; the last trailingCount characters are dropped before parsing.
            void LoadLegacyElement(AddressTypeElement& element, std::string_view pathElement, std::size_t trailingCount) const;
            void LoadElementFinalize(AddressTypeElement& element, std::string_view pathElement, std::string_view version) const;

        private:
            bool LoadCurrentForm(AddressType& address, IO::GenericStream& stream) const;
            bool LoadLegacyForm(AddressType& address, IO::GenericStream& stream) const;
        };
    } // namespace DataPatchInternal
} // namespace VQ
