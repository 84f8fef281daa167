/*
 * Clones, destroys, replaces and compares an object known only by its address and type id, using
 * the class data a serialize context holds for that id. The context is the one passed in or else
 * the application's; an operation that needs one and finds none reports an error and leaves the
 * held object in place. CopyDataFrom is put together from CloneData and DestroyData, and the order
 * in which it calls them is what lets a field be copied from itself or from a field inside its own
 * object.
 */
#include <VqCore/Serialization/DynamicSerializableField.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstring>

namespace VQ
{
    namespace
    {
        //! The given context, else the application's.
        SerializeContext* ResolveContext(SerializeContext* context)
        {
            // The result can still be null, so callers test it before use.
            if (!context)
            {
                ComponentApplicationBus::BroadcastResult(context, &ComponentApplicationRequests::GetSerializeContext);
            }
            return context;
        }
    } // namespace

    // The type id is taken over even when the clone is null; IsValid() then still counts the field
    // as empty.
    DynamicSerializableField::DynamicSerializableField(const DynamicSerializableField& other)
        : m_data(other.CloneData(nullptr))
        , m_typeId(other.m_typeId)
    {
    }

    void* DynamicSerializableField::CloneData(SerializeContext* context) const
    {
        if (!IsValid())
        {
            return nullptr;
        }
        SerializeContext* sc = ResolveContext(context);
        if (!sc)
        {
            VQ_Error("DynamicSerializableField", false, "Can't find valid serialize context. Dynamic data cannot be cloned without it!");
            return nullptr;
        }
        return sc->CloneObject(m_data, m_typeId);
    }

    void DynamicSerializableField::DestroyData(SerializeContext* context)
    {
        if (!IsValid())
        {
            return;
        }
        SerializeContext* sc = ResolveContext(context);
        if (!sc)
        {
            VQ_Error("DynamicSerializableField", false, "Can't find valid serialize context. Dynamic data cannot be deleted without it!");
            return;
        }
        // Destroying needs both the class data and its factory. When one is missing the object and
        // its type id are kept, so a later call with a context that knows the type can still
        // destroy it.
        const Serialize::ClassData* classData = sc->FindClassData(m_typeId);
        if (!classData)
        {
            VQ_Error("DynamicSerializableField", false, "Can't find class data for type Uuid %s. Dynamic data cannot be deleted without it!",
                m_typeId.ToFixedString().c_str());
            return;
        }
        if (!classData->m_factory)
        {
            VQ_Error("DynamicSerializableField", false,
                "Class data for type Uuid %s does not contain a valid destructor. Dynamic data cannot be deleted without it!",
                m_typeId.ToFixedString().c_str());
            return;
        }
        classData->m_factory->Destroy(m_data);
        // Clearing both members makes a second call stop at IsValid() instead of destroying the
        // object twice.
        m_data = nullptr;
        m_typeId = Uuid();
    }

    void DynamicSerializableField::CopyDataFrom(const DynamicSerializableField& other, SerializeContext* context)
    {
        // The copy is made before this field's object goes: the other field may be this one, or a field
        // inside the object this one holds.
        // An object that cannot be destroyed stays: overwritten, it would be lost to its owner. DestroyData
        // reports why and keeps it; no copy is made that nothing would hold.
        if (IsValid())
        {
            SerializeContext* sc = ResolveContext(context);
            const Serialize::ClassData* classData = sc ? sc->FindClassData(m_typeId) : nullptr;
            // These are the conditions under which DestroyData would refuse, tested ahead so that
            // no clone is made in vain.
            if (!classData || !classData->m_factory)
            {
                DestroyData(context);
                return;
            }
        }
        // The id is read before DestroyData, which resets it when other is this field and may free
        // other when it lives inside the held object.
        const Uuid typeId = other.m_typeId;
        void* copy = other.CloneData(context);
        // An empty other gives a null copy: the old object still goes, and the field ends up
        // without data.
        DestroyData(context);
        m_typeId = typeId;
        m_data = copy;
    }

    bool DynamicSerializableField::IsEqualTo(const DynamicSerializableField& other, SerializeContext* context) const
    {
        if (m_typeId != other.m_typeId)
        {
            return false;
        }
        SerializeContext* sc = ResolveContext(context);
        if (!sc)
        {
            VQ_Error("DynamicSerializableField", false, "Can't find valid serialize context. Dynamic data cannot be compared without it!");
            return false;
        }
        // Data without a type is nothing that can be compared: such a field counts as empty.
        const void* const data = m_typeId.IsNull() ? nullptr : m_data;
        const void* const otherData = other.m_typeId.IsNull() ? nullptr : other.m_data;
        const Serialize::ClassData* classData = sc->FindClassData(m_typeId);
        if (!classData)
        {
            // Without class data only emptiness can be compared: two fields of this type with no
            // data are equal, and one with data against one without is not.
            if (!data)
            {
                return otherData == nullptr;
            }
            VQ_Error("DynamicSerializableField", false, "Trying to compare unknown data types(%i).", static_cast<int>(m_typeId.GetHash()));
            return false;
        }
        if (!data || !otherData)
        {
            return data == otherData;
        }
        if (classData->m_serializer)
        {
            return classData->m_serializer->CompareValueData(data, otherData);
        }
        // With no serializer for the type, both objects are written out in binary form and the
        // bytes compared, so equality means that SaveObjectToStream produces the same output.
        // Streams of 40 and 44 bytes differ by size alone, and memcmp is not reached.
        VQStd::vector<u8> mine;
        VQStd::vector<u8> theirs;
        IO::ByteContainerStream mineStream(&mine);
        IO::ByteContainerStream theirStream(&theirs);
        Utils::SaveObjectToStream(mineStream, DataStream::StreamBinary, m_data, m_typeId, sc);
        Utils::SaveObjectToStream(theirStream, DataStream::StreamBinary, other.m_data, other.m_typeId, sc);
        return mine.size() == theirs.size() && std::memcmp(mine.data(), theirs.data(), mine.size()) == 0;
    }
} // namespace VQ
