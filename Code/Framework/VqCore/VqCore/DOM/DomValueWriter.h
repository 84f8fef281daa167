#pragma once
// The visitor that builds a Value from a call stream. Containers collect their
// members and elements in one buffer per nesting depth, reused from container
// to container, and receive the whole list, allocated at its size, at their
// closing call, whose counts are checked.

#include <VqCore/DOM/DomVisitor.h>

#include <deque>

namespace VQ::Dom
{
    class ValueWriter : public Visitor
    {
    public:
        //! The target is overwritten by the first value written; it is not owned.
        explicit ValueWriter(Value& outputValue);

        VisitorFlags GetVisitorFlags() const override;

        Result Null() override;
        Result Bool(bool value) override;
        Result Int64(int64_t value) override;
        Result Uint64(uint64_t value) override;
        Result Double(double value) override;
        Result String(VQStd::string_view value, Lifetime lifetime) override;
        Result RefCountedString(SharedStringType value, Lifetime lifetime) override;
        Result OpaqueValue(OpaqueType& value) override;
        Result StartObject() override;
        Result EndObject(u64 attributeCount) override;
        Result Key(VQ::Name key) override;
        Result RawKey(VQStd::string_view key, Lifetime lifetime) override;
        Result StartArray() override;
        Result EndArray(u64 elementCount) override;
        Result StartNode(VQ::Name name) override;
        Result RawStartNode(VQStd::string_view name, Lifetime lifetime) override;
        Result EndNode(u64 attributeCount, u64 elementCount) override;

        //! Whether a container was opened and not yet closed: until it is, the target holds none of its content.
        bool HasOpenContainer() const { return !m_entryStack.empty(); }

    private:
        struct ValueInfo
        {
            explicit ValueInfo(Value& container);

            VQ::Name m_key;
            Value m_value;
            Value& m_container;
        };

        struct ValueBuffer
        {
            ArrayContainer m_elements;
            ObjectContainer m_attributes;
        };

        Value& CurrentValue();
        Result FinishWrite();
        Result OpenContainer();
        Result EndContainer(Type containerType, u64 attributeCount, u64 elementCount);
        ValueBuffer& GetValueBuffer();

        Value& m_result;
        std::deque<ValueInfo, ValueAllocatorAdapter<ValueInfo>> m_entryStack;
        DomVector<ValueBuffer> m_valueBuffers;
    };

    //! The answer to a write whose callback accepted every call yet stopped inside a container: what it wrote
    //! is no whole value, and a writer that took it as one would hand on a value or text that is cut short.
    Visitor::Result UnclosedWriteFailure();
} // namespace VQ::Dom
