/*
 * Implements the records a serialize context keeps about stored types: copying and releasing their
 * attributes, creating a class record, and answering questions that go beyond one record.
 * Attributes are shared references, and the ownership mark on an element decides which clean-up
 * step lets go of them. The persistent id search climbs through base classes by asking the context
 * for their records, while conversion questions are settled by type id first and passed to the
 * data converter after that.
 */
#include <VqCore/Serialization/ClassData.h>

#include <VqCore/Serialization/Internal/BaseWalk.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstring>

namespace VQ
{
    namespace Serialize
    {
        u32 NameCrc(const char* name)
        {
            // The length is taken with strlen, so the text must end in a null. As case is folded,
            // "Scale" and "scale" give the same hash.
            return name && *name ? static_cast<u32>(Crc32(name, std::strlen(name), true)) : 0;
        }

        namespace
        {
            Attribute* FindInList(const AttributeArray& attributes, AttributeId attributeId)
            {
                // A linear search in list order: with two entries of the same id, the earlier one
                // hides the later. The pointer returned is borrowed, as the list keeps its share
                // of the attribute.
                for (const AttributeSharedPair& entry : attributes)
                {
                    if (entry.first == attributeId)
                    {
                        return entry.second.get();
                    }
                }
                return nullptr;
            }
        } // namespace

        ClassElement::ClassElement(const ClassElement& other)
        {
            *this = other;
        }

        ClassElement& ClassElement::operator=(const ClassElement& other)
        {
            m_name = other.m_name;
            m_nameCrc = other.m_nameCrc;
            m_typeId = other.m_typeId;
            m_dataSize = other.m_dataSize;
            m_offset = other.m_offset;
            m_azRtti = other.m_azRtti;
            m_genericClassInfo = other.m_genericClassInfo;
            m_editData = other.m_editData;
            m_attributes = other.m_attributes;
            // The mark is not copied from the source. With Self, neither this element's destructor
            // nor ClassData::ClearAttributes clears the list explicitly, since those look for
            // Parent and None; the copy's share simply ends with its vector.
            m_attributeOwnership = AttributeOwnership_Self;
            m_flags = other.m_flags;
            return *this;
        }

        ClassElement::~ClassElement()
        {
            if (m_attributeOwnership == AttributeOwnership_Parent)
            {
                ClearAttributes();
            }
        }

        void ClassElement::ClearAttributes()
        {
            m_attributes.clear();
        }

        Attribute* ClassElement::FindAttribute(AttributeId attributeId) const
        {
            return FindInList(m_attributes, attributeId);
        }


        ClassData::~ClassData()
        {
            // This call releases the class's own list and the elements marked None; the loop after
            // it also empties those marked Parent or Self, so no element keeps a share.
            ClearAttributes();
            for (ClassElement& element : m_elements)
            {
                element.ClearAttributes();
            }
        }

        ClassData ClassData::CreateImpl(const char* name, const Uuid& typeId, IObjectFactory* factory, IDataSerializer* serializer,
            IDataContainer* container, const IRttiHelper* rttiHelper)
        {
            ClassData classData;
            classData.m_name = name;
            classData.m_typeId = typeId;
            classData.m_factory = factory;
            // The deleter does nothing, so the serializer passed in must outlive the record, and
            // several records may point to the same one.
            classData.m_serializer = IDataSerializerPtr(serializer, IDataSerializer::CreateNoDeleteDeleter());
            classData.m_container = container;
            classData.m_azRtti = rttiHelper;
            return classData;
        }

        namespace
        {
            //! The class's own function, else the first of its leading bases'. Bases whose type ids lead back to
            //! a class on the way (ids declared crosswise) would make the search go round for good: that way ends
            //! there, with nothing.
            PersistentIdFunction FindPersistentId(
                const ClassData& classData, const Uuid& typeId, const SerializeContext& context, const Serialize::BaseWalkStep* below)
            {
                if (classData.m_persistentId)
                {
                    return classData.m_persistentId;
                }
                // Checked after the class's own function, so a class that has one answers even
                // when it is met a second time. With A listing B as base and B listing A, the way
                // A, B, A ends at the second A.
                if (Serialize::IsOnTheWay(below, typeId))
                {
                    return nullptr;
                }
                // The steps form a linked list through the stack frames of the recursion, so they
                // need no allocation and vanish as the calls return.
                const Serialize::BaseWalkStep here{ typeId, below };
                for (const ClassElement& element : classData.m_elements)
                {
                    if ((element.m_flags & ClassElement::FLG_BASE_CLASS) == 0)
                    {
                        break; // only the leading run of base classes counts
                    }
                    if (const ClassData* baseData = context.FindClassData(element.m_typeId))
                    {
                        // Depth first: the first base is searched with all its own bases before
                        // the second base is looked at.
                        if (PersistentIdFunction function = FindPersistentId(*baseData, element.m_typeId, context, &here))
                        {
                            return function;
                        }
                    }
                }
                return nullptr;
            }
        } // namespace

        PersistentIdFunction ClassData::GetPersistentId(const SerializeContext& context) const
        {
            return FindPersistentId(*this, m_typeId, context, nullptr);
        }

        bool ClassData::CanConvertFromType(const Uuid& convertibleTypeId, SerializeContext& context) const
        {
            // The own type needs no converter, so the answer is true even when m_dataConverter is
            // null; for other types a null converter means false.
            if (convertibleTypeId == m_typeId)
            {
                return true;
            }
            return m_dataConverter && m_dataConverter->CanConvertFromType(convertibleTypeId, *this, context);
        }

        bool ClassData::ConvertFromType(void*& convertibleTypePtr, const Uuid& classId, void* classPtr, SerializeContext& context) const
        {
            if (classId == m_typeId)
            {
                // No conversion takes place here: the caller gets its own pointer back, to the
                // same object.
                convertibleTypePtr = classPtr;
                return true;
            }
            return m_dataConverter && m_dataConverter->ConvertFromType(convertibleTypePtr, classId, classPtr, *this, context);
        }

        void ClassData::ClearAttributes()
        {
            m_attributes.clear();
            for (ClassElement& element : m_elements)
            {
                // Elements marked Parent hold references of their own and copies are marked Self;
                // both keep their attributes when only the class's are released.
                if (element.m_attributeOwnership == ClassElement::AttributeOwnership_None)
                {
                    element.ClearAttributes();
                }
            }
        }


        Attribute* ClassData::FindAttribute(AttributeId attributeId) const
        {
            return FindInList(m_attributes, attributeId);
        }
    } // namespace Serialize

    bool GenericClassInfo::CanStoreType(const Uuid& typeId) const
    {
        return typeId == GetSpecializedTypeId() || typeId == GetGenericTypeId() || typeId == GetLegacySpecializedTypeId();
    }
} // namespace VQ
