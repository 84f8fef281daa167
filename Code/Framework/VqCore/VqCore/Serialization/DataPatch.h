#pragma once
// The difference between a source and a target object of reflected types:
// for every address where the target differs, a copy of the target's value,
// or an empty value where the target lacks what the source has. Applying the
// patch made from (source, target) to the source yields an object equal to
// the target. Per-address flags lock parts of the target against the patch or
// force values into it. Patches are reflected, so they travel inside object
// streams; a stored patch is brought up to the running program's class
// versions on a working copy each time it is applied.
//
// The patch never keeps pointers into the objects it was made from: values
// are copied in and out through the serialize context.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/DataPatchAddress.h>
#include <VqCore/Serialization/ObjectStream.h>

namespace VQ
{
    class ReflectContext;

    class DataPatch
    {
    public:
        VQ_TYPE_INFO(DataPatch, "{BFF7A3F5-9014-4000-92C7-9B2BC7913DA9}")
        VQ_CLASS_ALLOCATOR(DataPatch, SystemAllocator)

        using AddressType = DataPatchInternal::AddressType;
        using AddressTypeElement = DataPatchInternal::AddressTypeElement;
        using AddressTypeSerializer = DataPatchInternal::AddressTypeSerializer;
        using AddressTypeHash = DataPatchInternal::AddressTypeHash;

        //! An empty value: the target lacks the element or member at the address.
        using PatchMap = VQStd::unordered_map<AddressType, VQStd::any, AddressTypeHash>;
        //! Patch addresses by the address one step shorter.
        using ChildPatchMap = VQStd::unordered_map<AddressType, VQStd::vector<AddressType>, AddressTypeHash>;

        using Flags = u8;
        //! The low nibble is what a caller set at one address; the high nibble the effect in
        //! force at an address and everywhere below it.
        enum Flag : Flags
        {
            ForceStoreSet = 0x01, //!< on a target address: store the value even when it equals the source's
            LockSet = 0x02, //!< on a source address: the target may not override it
            MarkSet = 0x04,
            ForceStoreEffect = 0x10,
            LockEffect = 0x20, //!< nothing at or below enters the patch or is patched
            MarkEffect = 0x40,
        };
        using FlagsMap = VQStd::unordered_map<AddressType, Flags, AddressTypeHash>;

        //! A value stored as an object stream, from the oldest stored patch form; loaded when applied.
        struct LegacyStreamWrapper
        {
            VQ_TYPE_INFO(LegacyStreamWrapper, "{BC53E2ED-2C28-4B27-99AA-098CFC7F0C66}")

            VQStd::vector<u8> m_stream;
        };

        DataPatch();
        DataPatch(const DataPatch& other) = default;
        DataPatch(DataPatch&& other) noexcept = default;
        DataPatch& operator=(const DataPatch& other) = default;
        DataPatch& operator=(DataPatch&& other) noexcept = default;

        //! Rebuilds the patch from the two objects; the application's serialize context when none is given.
        bool Create(const void* source, const Uuid& sourceTypeId, const void* target, const Uuid& targetTypeId,
            const FlagsMap& sourceFlags = {}, const FlagsMap& targetFlags = {}, SerializeContext* context = nullptr);

        //! A new object of the target's layout, owned by the caller, or null. The filter serves values
        //! stored as object streams.
        void* Apply(const void* source, const Uuid& sourceTypeId, SerializeContext* context = nullptr,
            const ObjectStream::FilterDescriptor& filterDesc = ObjectStream::FilterDescriptor(), const FlagsMap& sourceFlags = {},
            const FlagsMap& targetFlags = {}) const;

        template<class T>
        bool Create(const T* source, const T* target, const FlagsMap& sourceFlags = {}, const FlagsMap& targetFlags = {},
            SerializeContext* context = nullptr)
        {
            const Uuid typeId = SerializeGenericTypeInfo<T>::GetClassTypeId();
            return Create(source, typeId, target, typeId, sourceFlags, targetFlags, context);
        }

        template<class T>
        T* Apply(const T* source, SerializeContext* context = nullptr,
            const ObjectStream::FilterDescriptor& filterDesc = ObjectStream::FilterDescriptor(), const FlagsMap& sourceFlags = {},
            const FlagsMap& targetFlags = {}) const
        {
            return static_cast<T*>(Apply(source, SerializeGenericTypeInfo<T>::GetClassTypeId(), context, filterDesc, sourceFlags, targetFlags));
        }

        static void Reflect(ReflectContext* context);

        static Flags GetEffectOfParentFlagsOnThisAddress(Flags flags);
        static Flags GetEffectOfSourceFlagsOnThisAddress(Flags flags);
        static Flags GetEffectOfTargetFlagsOnThisAddress(Flags flags);
        //! The parent's effects with the effects of the address's own entries in both maps.
        static Flags CalculateDataFlagsAtThisAddress(
            const FlagsMap& sourceFlags, const FlagsMap& targetFlags, Flags parentFlags, const AddressType& address);

        const Uuid& GetTargetClassId() const { return m_targetClassId; }
        u32 GetTargetClassVersion() const { return m_targetClassVersion; }
        const PatchMap& GetPatchMap() const { return m_patch; }
        bool IsEmpty() const { return m_patch.empty(); }

    private:
        Uuid m_targetClassId;
        u32 m_targetClassVersion = 0xFFFFFFFF;
        PatchMap m_patch;
    };

    //! What a class's event handler is told while a patch is applied to one of its objects.
    struct DataPatchNodeInfo
    {
        const DataPatch::AddressType& m_address;
        const DataPatch::PatchMap& m_patch;
        const DataPatch::ChildPatchMap& m_childPatchLookup;
    };

    namespace DataPatchInternal
    {
        //! Sets the value to a copy of the data made through the context; false, value empty, when the
        //! context cannot make an object of the type.
        bool CreateDataPatchAny(SerializeContext& context, const void* data, const Uuid& typeId, VQStd::any& value);
        //! Turns a stored "OldDataPatch" element into the current form.
        bool LegacyDataPatchConverter(SerializeContext& context, Serialize::DataElementNode& node);
        //! Replaces a LegacyStreamWrapper in the value by the object its stream holds; false when it cannot be loaded.
        bool LoadLegacyStreamWrapper(VQStd::any& value, const Serialize::ClassElement* classElement, SerializeContext& context,
            const ObjectStream::FilterDescriptor& filterDesc);
    } // namespace DataPatchInternal
} // namespace VQ
