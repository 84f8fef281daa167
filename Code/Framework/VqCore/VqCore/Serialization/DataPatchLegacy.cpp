// The oldest stored patch form: a map from addresses to values saved as object
// streams. Its elements are converted into the current form while a stream is
// read; the values stay byte streams (LegacyStreamWrapper) until the patch is
// applied, when the member they land on tells what they should become.

#include <VqCore/Serialization/DataPatch.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::DataPatchInternal
{
    namespace
    {
        using ConvertOutcome = Outcome<void, VQStd::string>;

        // Destroys an object through the factory of its class, looked up by type id. A null
        // object, an id the context does not know or a class with no factory turns the call into a
        // no-op, so LoadLegacyStreamWrapper can call it after a failed read without checking that
        // anything was loaded.
        void DestroyObject(SerializeContext& context, void* object, const Uuid& typeId)
        {
            const Serialize::ClassData* classData = context.FindClassData(typeId);
            if (object && classData && classData->m_factory)
            {
                classData->m_factory->Destroy(object);
            }
        }

        // Stores the flag as 0 or 1 of type T when typeId is exactly T's id, and reports whether
        // it did. On a mismatch value is untouched, so calls for several types can be chained with
        // ||.
        template<class T>
        bool SetIfType(VQStd::any& value, const Uuid& typeId, bool flag)
        {
            if (typeId != VqTypeInfo<T>::Uuid())
            {
                return false;
            }
            value = VQStd::any(static_cast<T>(flag ? 1 : 0));
            return true;
        }

        //! A field stored as a bool that is an integer (or an enum over one) now.
        void ConvertLegacyBoolToEnum(VQStd::any& value, const Serialize::ClassElement& classElement, SerializeContext& context)
        {
            const bool* flag = VQStd::any_cast<bool>(&value);
            // Values that are not bools, and members that are still bools, need no conversion and
            // return without a warning.
            if (!flag || classElement.m_typeId == VqTypeInfo<bool>::Uuid())
            {
                return;
            }
            const Uuid integerTypeId = context.GetUnderlyingTypeId(classElement.m_typeId);
            // Copied out before the conversion, because a match replaces the contents of the any
            // that flag points into.
            const bool flagValue = *flag;
            // Take true for an enum over u8: the s8 call fails, the u8 call stores u8(1), and ||
            // skips the rest. The any then holds the plain integer, not the enum type. With no
            // match among these types it still holds the bool, and the warning is raised.
            const bool converted = SetIfType<s8>(value, integerTypeId, flagValue) || SetIfType<u8>(value, integerTypeId, flagValue) ||
                SetIfType<s16>(value, integerTypeId, flagValue) || SetIfType<u16>(value, integerTypeId, flagValue) ||
                SetIfType<s32>(value, integerTypeId, flagValue) || SetIfType<u32>(value, integerTypeId, flagValue) ||
                SetIfType<s64>(value, integerTypeId, flagValue) || SetIfType<u64>(value, integerTypeId, flagValue);
            VQ_Warning("Serialization", converted,
                "Unable to convert legacy boolean patch data into an enum value during DataPatch::Apply.\nThis is likely due to a previously "
                "made type change on element: %s from bool to type with Id: %s.\n",
                classElement.m_name ? classElement.m_name : "", classElement.m_typeId.ToFixedString().c_str());
        }

        // Fills patch from the old map, whose elements under m_patch are pairs of an address node
        // and a value node. The first unreadable pair stops the conversion with a failure, while a
        // node with no such elements gives success and an empty patch.
        ConvertOutcome ConvertByteStreamMapToAnyMap(SerializeContext& context, Serialize::DataElementNode& node, DataPatch::PatchMap& patch)
        {
            static const u32 PatchCrc = static_cast<u32>(Crc32(std::string_view("m_patch")));
            static const u32 ElementCrc = static_cast<u32>(Crc32(std::string_view("element")));
            static const u32 FirstCrc = static_cast<u32>(Crc32(std::string_view("value1")));
            static const u32 SecondCrc = static_cast<u32>(Crc32(std::string_view("value2")));
            const Uuid byteStreamTypeId = VqTypeInfo<VQStd::vector<u8>>::Uuid();

            for (Serialize::DataElementNode* entry : Utils::FindDescendantElements(context, node, { PatchCrc, ElementCrc }))
            {
                Serialize::DataElementNode* first = entry->FindSubElement(FirstCrc);
                Serialize::DataElementNode* second = entry->FindSubElement(SecondCrc);
                if (!first || !second)
                {
                    return ConvertOutcome::Failure(
                        "ConvertByteStreamMapToAnyMap: Unable to find both first and second values from VQStd::pair element during Legacy "
                        "DataPatch conversion");
                }
                AddressType address;
                if (!first->GetData(address))
                {
                    return ConvertOutcome::Failure(
                        "ConvertByteStreamMapToAnyMap: Unable to retrieve data from AddressType element during Legacy DataPatch conversion");
                }
                // Retyped in place: the stored bytes are the byte stream's own.
                const Serialize::ClassData* byteStreamClass = context.FindClassData(byteStreamTypeId);
                if (!byteStreamClass)
                {
                    return ConvertOutcome::Failure(
                        "ConvertByteStreamMapToAnyMap: Unable to convert LegacyPatchMap type to current PatchMap type during Legacy DataPatch "
                        "conversion");
                }
                // The id and the class record change together so that they agree when GetData
                // reads the node as a byte vector.
                second->GetRawDataElement().m_id = byteStreamTypeId;
                second->m_classData = byteStreamClass;
                VQStd::vector<u8> bytes;
                if (!second->GetData(bytes))
                {
                    return ConvertOutcome::Failure(
                        "ConvertByteStreamMapToAnyMap: Unable to retrieve data from ByteStream element during Legacy DataPatch conversion");
                }
                VQStd::any value;
                // An entry with no bytes still keeps its address, paired with an empty any.
                // LoadLegacyStreamWrapper finds no wrapper in such a value and returns false.
                if (!bytes.empty())
                {
                    value = VQStd::any(DataPatch::LegacyStreamWrapper{ std::move(bytes) });
                }
                // When two entries have equal addresses, emplace keeps the first and drops the
                // later one.
                patch.emplace(std::move(address), std::move(value));
            }
            return ConvertOutcome::Success();
        }

        // Works in two phases: the class id and the map are read into locals, then the node is
        // retyped and the current fields are added from those locals. A failure in the first phase
        // returns before the node itself is retyped; one in the second leaves it already retyped.
        ConvertOutcome LegacyDataPatchConverter_Impl(SerializeContext& context, Serialize::DataElementNode& node)
        {
            static const u32 TargetClassIdCrc = static_cast<u32>(Crc32(std::string_view("m_targetClassId")));
            Uuid targetClassId;
            Serialize::DataElementNode* targetClassIdNode = node.FindSubElement(TargetClassIdCrc);
            if (!targetClassIdNode || !targetClassIdNode->GetData(targetClassId))
            {
                return ConvertOutcome::Failure("Unable to retrieve data from the TypeId field m_targetClassId in the OldDataPatch class");
            }
            DataPatch::PatchMap patch;
            if (ConvertOutcome converted = ConvertByteStreamMapToAnyMap(context, node, patch); !converted)
            {
                return converted;
            }

            // The reads above must stay ahead of this call: from here on the node stands for the
            // new class, and nothing more is taken from its old children.
            node.Convert(context, VqTypeInfo<DataPatch>::Uuid());
            // Data is deduced from the argument, so the argument's exact type picks the type of
            // the added element. A negative index means nothing was added, and || then keeps
            // GetSubElement from being called with it.
            auto addElement = [&](const char* name, const auto& data, const char* failure) -> ConvertOutcome
            {
                using Data = std::decay_t<decltype(data)>;
                const int index = node.AddElement<Data>(context, name);
                if (index < 0 || !node.GetSubElement(index).SetData(context, data))
                {
                    return ConvertOutcome::Failure(failure);
                }
                return ConvertOutcome::Success();
            };
            if (ConvertOutcome added = addElement("m_targetClassId", targetClassId, "Unable to add the TypeId field m_targetClassId to converted DataPatch"); !added)
            {
                return added;
            }
            // The old node supplies no class version here, so the field gets the largest u32, the
            // value AddressTypeElement also uses as InvalidVersion. The u32 cast matters because
            // addElement takes the field's type from it.
            if (ConvertOutcome added = addElement("m_targetClassVersion", u32(0xFFFFFFFF),
                    "Unable to add the TypeVersion field m_targetClassVersion to converted DataPatch");
                !added)
            {
                return added;
            }
            return addElement("m_patch", patch, "Unable to add the converted PatchMap field to converted DataPatch");
        }
    } // namespace

    bool LegacyDataPatchConverter(SerializeContext& context, Serialize::DataElementNode& node)
    {
        // Read before the conversion, which retypes the node, so that the error message reports
        // the version that was stored.
        const unsigned int storedVersion = node.GetVersion();
        ConvertOutcome converted = LegacyDataPatchConverter_Impl(context, node);
        if (!converted)
        {
            VQ_Error("DataPatch::VersionConverter", false,
                "Failed to convert legacy patch with version %i.\nCause of failure: %s\nFailed DataPatch will be defaulted and will be unable "
                "to apply expected values.\nThis is likely caused by a corrupted DataPatch on disk.\nIt is recommended to debug how that data "
                "is interpreted by the converter in source code.",
                static_cast<int>(storedVersion), converted.GetError().c_str());
            return false;
        }
        return true;
    }

    // Replaces a wrapper in value with the object its bytes decode to. Every false return comes
    // before value is assigned, so the caller then still has what it passed in.
    bool LoadLegacyStreamWrapper(VQStd::any& value, const Serialize::ClassElement* classElement, SerializeContext& context,
        const ObjectStream::FilterDescriptor& filterDesc)
    {
        const auto* wrapper = VQStd::any_cast<DataPatch::LegacyStreamWrapper>(&value);
        if (!wrapper || wrapper->m_stream.empty())
        {
            return false;
        }
        // The stream takes a pointer to a container it may change, while wrapper is const, so it
        // works on a copy. The bytes held in value also survive a failed load this way.
        IO::ByteContainerStream::Container bytes = wrapper->m_stream;
        IO::ByteContainerStream stream(&bytes);
        void* loaded = nullptr;
        Uuid loadedTypeId;
        const bool read = ObjectStream::LoadBlocking(
            &stream, context,
            [&](void* object, const Uuid& typeId, SerializeContext* sc)
            {
                if (loaded)
                {
                    DestroyObject(*sc, object, typeId); // one value per stream; extra roots have no owner
                    return;
                }
                // The first root is this function's to destroy from here on. Its type id is kept
                // beside it because both the copy and the destruction look the class up by it.
                loaded = object;
                loadedTypeId = typeId;
            },
            filterDesc);
        if (!read || !loaded)
        {
            // A read can fail after the callback has already delivered an object, which must then
            // be freed here.
            DestroyObject(context, loaded, loadedTypeId);
            return false;
        }
        VQStd::any replacement;
        const bool copied = CreateDataPatchAny(context, loaded, loadedTypeId, replacement);
        // Destroyed before the result is checked, so that success and failure both free the object
        // exactly once.
        DestroyObject(context, loaded, loadedTypeId);
        if (!copied)
        {
            return false;
        }
        // wrapper points into value and must not be used after this assignment.
        value = std::move(replacement);
        if (classElement && loadedTypeId != classElement->m_typeId)
        {
            const Serialize::ClassData* loadedClass = context.FindClassData(loadedTypeId);
            // An object whose class derives from the member's type fits as it is. A bool loaded
            // for an enum member does not, and goes on to the conversion. Other mismatches pass
            // through that call unchanged, and the function still returns true.
            const bool accepted = loadedClass && loadedClass->m_azRtti && loadedClass->m_azRtti->IsTypeOf(classElement->m_typeId);
            if (!accepted)
            {
                ConvertLegacyBoolToEnum(value, *classElement, context);
            }
        }
        return true;
    }
} // namespace VQ::DataPatchInternal
