#pragma once
// Helpers for the tests of the math types' reflection: saving a value to an
// object stream of each form and loading it back, and the editor entries a
// class registered, in edit order, for comparison with a table.

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace VqMathReflectionTest
{
    inline constexpr VQ::DataStream::StreamType AllStreams[] = { VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary,
        VQ::DataStream::StreamJson };

    inline const char* StreamName(VQ::DataStream::StreamType type)
    {
        return type == VQ::DataStream::StreamXml ? "XML" : type == VQ::DataStream::StreamBinary ? "binary" : "JSON";
    }

    //! The stream's bytes; an empty text when saving failed (which also fails the test).
    template<class T>
    std::string Save(VQ::SerializeContext& context, VQ::DataStream::StreamType type, const T& object)
    {
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        const bool saved = VQ::Utils::SaveObjectToStream(out, type, &object, VQ::VqTypeInfo<T>::Uuid(), &context);
        EXPECT_TRUE(saved) << StreamName(type);
        return saved ? std::string(bytes.begin(), bytes.end()) : std::string();
    }

    //! Loads the stream into an existing object.
    template<class T>
    bool LoadInPlace(VQ::SerializeContext& context, const std::string& stream, T& target)
    {
        VQ::IO::MemoryStream in(stream.data(), stream.size());
        return VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<T>::Uuid(), &target);
    }

    //! The names of a class's own serialized fields, base classes left out.
    inline std::vector<std::string> OwnFieldNames(const VQ::SerializeContext& context, const VQ::Uuid& typeId)
    {
        std::vector<std::string> names;
        const VQ::Serialize::ClassData* classData = context.FindClassData(typeId);
        EXPECT_NE(classData, nullptr);
        if (classData)
        {
            for (const VQ::Serialize::ClassElement& element : classData->m_elements)
            {
                if ((element.m_flags & VQ::Serialize::ClassElement::FLG_BASE_CLASS) == 0)
                {
                    names.emplace_back(element.m_name);
                }
            }
        }
        return names;
    }

    //! One editor element: its kind or property handler, label (empty for a class
    //! element), description and attribute ids in the order they were added.
    struct EditEntry
    {
        VQ::u32 m_id = 0;
        std::string m_name;
        std::string m_description;
        std::vector<VQ::u32> m_attributes;

        bool operator==(const EditEntry&) const = default;
    };

    inline void PrintTo(const EditEntry& entry, std::ostream* os)
    {
        *os << std::hex << entry.m_id << " '" << entry.m_name << "' '" << entry.m_description << "' [";
        for (VQ::u32 id : entry.m_attributes)
        {
            *os << " " << id;
        }
        *os << " ]" << std::dec;
    }

    template<class T>
    const VQ::Edit::ClassData* EditClass(const VQ::SerializeContext& context)
    {
        const VQ::Serialize::ClassData* classData = context.FindClassData(VQ::VqTypeInfo<T>::Uuid());
        return classData ? classData->m_editData : nullptr;
    }

    inline std::vector<EditEntry> EditEntries(const VQ::Edit::ClassData& editClass)
    {
        std::vector<EditEntry> entries;
        for (const VQ::Edit::ElementData& element : editClass.m_elements)
        {
            EditEntry entry{ static_cast<VQ::u32>(element.m_elementId), element.m_name ? element.m_name : "",
                element.m_description ? element.m_description : "", {} };
            for (const VQ::AttributePair& attribute : element.m_attributes)
            {
                entry.m_attributes.push_back(static_cast<VQ::u32>(attribute.first));
            }
            entries.push_back(entry);
        }
        return entries;
    }

    //! The element at a position in edit order.
    inline const VQ::Edit::ElementData& EditElement(const VQ::Edit::ClassData& editClass, std::size_t position)
    {
        auto element = editClass.m_elements.begin();
        std::advance(element, static_cast<std::ptrdiff_t>(position));
        return *element;
    }

    //! The occurrence-th attribute with the id, as the attribute kind Kind; null when absent or of another kind.
    template<class Kind>
    Kind* EditAttribute(const VQ::Edit::ElementData& element, VQ::u32 id, std::size_t occurrence = 0)
    {
        for (const VQ::AttributePair& attribute : element.m_attributes)
        {
            if (static_cast<VQ::u32>(attribute.first) == id && occurrence-- == 0)
            {
                return VQ::RttiCast<Kind>(attribute.second);
            }
        }
        return nullptr;
    }

    //! The stored value of a data attribute; fails the test when there is none of that type.
    template<class T>
    T EditValue(const VQ::Edit::ElementData& element, VQ::u32 id, std::size_t occurrence = 0)
    {
        const auto* data = EditAttribute<VQ::AttributeData<T>>(element, id, occurrence);
        EXPECT_NE(data, nullptr) << std::hex << id;
        return data ? data->Get(nullptr) : T{};
    }
} // namespace VqMathReflectionTest
