#pragma once
// The base of every render pass: a counted object named after its descriptor,
// which it keeps so that an equal pass can be made again. Passes are made
// only through their class's static Create and held by Ptr.

#include <Lumora/RPI.Public/Pass/PassDescriptor.h>

#include <Lumora/RHI/DrawList.h>
#include <Lumora/RHI/DrawListTag.h>
#include <Lumora/RHI/Ptr.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

namespace VQ::RPI
{
    template<class T>
    using Ptr = VQ::RHI::Ptr<T>;

    class ParentPass;

    class Pass : public VQStd::intrusive_base
    {
    public:
        VQ_RTTI(Pass, "{1B1D4A6E-6F0B-4E7C-9F2E-3A5B8C1D2E40}")
        VQ_CLASS_ALLOCATOR(Pass, VQ::SystemAllocator)

        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

        const VQ::Name& GetName() const { return m_name; }
        const PassDescriptor& GetPassDescriptor() const { return m_descriptor; }

        //! This pass as a parent pass, or null.
        virtual ParentPass* AsParent() { return nullptr; }
        virtual const ParentPass* AsParent() const { return nullptr; }

        //! Whether the pass draws a draw list; only then does its tag count.
        bool HasDrawListTag() const { return m_hasDrawListTag; }
        VQ::RHI::DrawListTag GetDrawListTag() const { return m_drawListTag; }
        //! The null tag clears the has-tag flag.
        void SetDrawListTag(VQ::RHI::DrawListTag drawListTag)
        {
            m_drawListTag = drawListTag;
            m_hasDrawListTag = drawListTag.IsValid();
        }

        //! Sorts a non-empty list in place by the pass's sort type; an empty one is left alone. Runs concurrently
        //! with other passes' sorts and touches only the list it is given.
        virtual void SortDrawList(VQ::RHI::DrawList& drawList) const
        {
            if (!drawList.empty())
            {
                VQ::RHI::SortDrawList(drawList, m_drawListSortType);
            }
        }
        void SetDrawListSortType(VQ::RHI::DrawListSortType sortType) { m_drawListSortType = sortType; }

    protected:
        explicit Pass(const PassDescriptor& descriptor)
            : m_name(descriptor.m_passName)
            , m_descriptor(descriptor)
        {
        }
        ~Pass() override = default;

    private:
        VQ::Name m_name;
        PassDescriptor m_descriptor;
        VQ::RHI::DrawListTag m_drawListTag;
        VQ::RHI::DrawListSortType m_drawListSortType = VQ::RHI::DrawListSortType::KeyThenDepth;
        bool m_hasDrawListTag = false;
    };
} // namespace VQ::RPI
