#pragma once
// The binding of one slot of a pass to the attachment the pass currently reads
// or writes through it. A binding either holds an attachment its own pass gave
// it (the original attachment) or follows another pass's binding through a
// connection, adopting whatever that binding holds each time the connection is
// updated; an output may also name a fallback input whose attachment it hands
// on while its pass is disabled. Connected and fallback bindings, attachment
// sources and render pipelines hold plain pointers to bindings, so the list
// below never moves a binding and reuses its objects after a clear.

#include <Lumora/RPI.Public/Pass/PassAttachment.h>

#include <Lumora/RHI.Reflect/ScopeAttachmentDescriptor.h>
#include <Lumora/RHI.Reflect/ShaderInputNameIndex.h>

#include <VqCore/std/containers.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace VQ::RPI
{
    struct PassAttachmentBinding
    {
        PassAttachmentBinding();
        //! Takes the slot's description and validates its view format against the device.
        explicit PassAttachmentBinding(const PassSlot& slot);

        //! The access of the slot type, adjusted to what the usage allows.
        VQ::RHI::ScopeAttachmentAccess GetAttachmentAccess() const;

        //! Holds the attachment, names the scope descriptor after it and widens its bind flags.
        void SetAttachment(const Ptr<PassAttachment>& attachment);
        //! The attachment the binding returns to when it has neither connection nor fallback.
        void SetOriginalAttachment(const Ptr<PassAttachment>& attachment);
        //! Releases both attachments; the description, the links and the indices stay.
        void Clear();
        //! Fallback (outputs only, when allowed), else the connected binding's attachment, else the
        //! original one; a source without attachment leaves the binding as it is.
        void UpdateConnection(bool useFallback);
        //! Validates the view format for the usage and access against the device.
        void ValidateDeviceFormats(const VQStd::vector<VQ::RHI::Format>& formatFallbacks);

        VQ::Name m_name;
        VQ::Name m_shaderInputName = VQ::Name("AutoBind");
        VQ::RHI::ShaderInputNameIndex m_shaderImageDimensionsConstant;
        PassSlotType m_slotType = PassSlotType::Uninitialized;
        VQ::RHI::ScopeAttachmentUsage m_scopeAttachmentUsage = VQ::RHI::ScopeAttachmentUsage::Uninitialized;
        VQ::RHI::ScopeAttachmentStage m_scopeAttachmentStage = VQ::RHI::ScopeAttachmentStage::Uninitialized;
        VQ::RHI::UnifiedScopeAttachmentDescriptor m_unifiedScopeDesc;
        PassAttachmentBinding* m_connectedBinding = nullptr;
        PassAttachmentBinding* m_fallbackBinding = nullptr;
        int16_t m_shaderInputIndex = -1;
        uint16_t m_shaderInputArrayIndex = 0;
        //! How many earlier bindings of the pass use the same attachment or connection.
        uint8_t m_attachmentUsageIndex = 0;
        Ptr<PassAttachment> m_attachment;
        Ptr<PassAttachment> m_originalAttachment;
    };

    //! A pass's bindings in insertion order. Elements never move and are kept across clear; push_back
    //! copies into the next kept element before it constructs a new one.
    class PassAttachmentBindingList
    {
    public:
        PassAttachmentBindingList() = default;
        PassAttachmentBindingList(const PassAttachmentBindingList&) = delete;
        PassAttachmentBindingList& operator=(const PassAttachmentBindingList&) = delete;

        void push_back(const PassAttachmentBinding& binding);
        //! Clears every live binding and forgets them, keeping their objects for reuse.
        void clear();

        size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        //! Whether the binding is one of the list's objects, live or kept for reuse.
        bool Holds(const PassAttachmentBinding* binding) const
        {
            return std::any_of(m_bindings.begin(), m_bindings.end(), [binding](const auto& held) { return held.get() == binding; });
        }
        //! Every object of the list, live or kept for reuse: a binding of another pass connected before a clear still
        //! points at a kept one.
        template<class Function>
        void ForEachHeld(Function&& function) const
        {
            for (const auto& held : m_bindings)
            {
                function(*held);
            }
        }
        PassAttachmentBinding& operator[](size_t index) { return *m_bindings[index]; }
        const PassAttachmentBinding& operator[](size_t index) const { return *m_bindings[index]; }

        template<class Binding, class Storage>
        class Iterator
        {
        public:
            Iterator(Storage storage, size_t index)
                : m_storage(storage)
                , m_index(index)
            {
            }
            Binding& operator*() const { return *(*m_storage)[m_index]; }
            Binding* operator->() const { return (*m_storage)[m_index].get(); }
            Iterator& operator++()
            {
                ++m_index;
                return *this;
            }
            bool operator!=(const Iterator& other) const { return m_index != other.m_index; }
            bool operator==(const Iterator& other) const { return m_index == other.m_index; }

        private:
            Storage m_storage;
            size_t m_index;
        };
        using Storage = VQStd::vector<std::unique_ptr<PassAttachmentBinding>>;
        using iterator = Iterator<PassAttachmentBinding, Storage*>;
        using const_iterator = Iterator<const PassAttachmentBinding, const Storage*>;

        iterator begin() { return iterator(&m_bindings, 0); }
        iterator end() { return iterator(&m_bindings, m_size); }
        const_iterator begin() const { return const_iterator(&m_bindings, 0); }
        const_iterator end() const { return const_iterator(&m_bindings, m_size); }

    private:
        // Each binding is allocated on its own, so growing the vector of owners moves no binding.
        Storage m_bindings;
        size_t m_size = 0;
    };
} // namespace VQ::RPI
