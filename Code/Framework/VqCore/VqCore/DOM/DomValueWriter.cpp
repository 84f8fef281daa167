/*
 * Builds a Value from a stream of visitor calls by keeping a stack of open containers. Scalars are
 * set in the current slot, which is the target itself or the pending value of the innermost entry,
 * and FinishWrite then files that slot in the buffer for the current depth. Start calls give the
 * slot its container type and push an entry that refers to it; end calls check type and counts,
 * hand the buffered entries to the container, pop the entry and file the container in its parent.
 * Start and end calls must therefore nest exactly.
 */
#include <VqCore/DOM/DomValueWriter.h>

#include <VqCore/DOM/DomArray.h>
#include <VqCore/DOM/DomNode.h>
#include <VqCore/DOM/DomObject.h>
#include <VqCore/Debug/Report.h>

#include <iterator>

namespace VQ::Dom
{
    // Keeps a reference to the container's slot, not a copy, so that slot must stay in place until
    // the entry is popped.
    ValueWriter::ValueInfo::ValueInfo(Value& container)
        : m_container(container)
    {
    }

    // Tests nothing itself; the caller decides that a write is unclosed, for which
    // HasOpenContainer gives the answer.
    Visitor::Result UnclosedWriteFailure()
    {
        return Visitor::VisitorFailure(VisitorErrorCode::InternalError, "The write ended with a container still open");
    }

    ValueWriter::ValueWriter(Value& outputValue)
        : m_result(outputValue)
    {
    }

    // Nodes are covered by the array bit they share. Raw values are not declared, so the inherited
    // RawValue refuses them.
    VisitorFlags ValueWriter::GetVisitorFlags() const
    {
        return VisitorFlags::SupportsRawKeys | VisitorFlags::SupportsObjects | VisitorFlags::SupportsArrays;
    }

    // The reference is good only until the stack changes: after a push or a pop the current slot
    // is a different one.
    Value& ValueWriter::CurrentValue()
    {
        return m_entryStack.empty() ? m_result : m_entryStack.back().m_value;
    }

    // Files the value just set under the innermost open container. In a node, Key("a"), Int64(1),
    // Int64(2) leaves one attribute a=1 and one element 2, because the first write uses up the
    // key.
    Visitor::Result ValueWriter::FinishWrite()
    {
        // A top-level value was written straight into the target, so there is nothing to file.
        if (m_entryStack.empty())
        {
            return VisitorSuccess();
        }
        ValueInfo& entry = m_entryStack.back();
        Value value = std::move(entry.m_value);
        // The slot is made fresh so that the next value doesn't start from a moved-from one.
        entry.m_value = Value();
        ValueBuffer& buffer = GetValueBuffer();
        // An empty key is the mark of an element; anything else makes the value an attribute.
        if (entry.m_key.IsEmpty())
        {
            buffer.m_elements.push_back(std::move(value));
        }
        else
        {
            buffer.m_attributes.emplace_back(std::move(entry.m_key), std::move(value));
            // Without this reset, a following value written without a key would be filed as an
            // attribute.
            entry.m_key = VQ::Name();
        }
        return VisitorSuccess();
    }

    Visitor::Result ValueWriter::Null()
    {
        CurrentValue().SetNull();
        return FinishWrite();
    }

    Visitor::Result ValueWriter::Bool(bool value)
    {
        CurrentValue().SetBool(value);
        return FinishWrite();
    }

    Visitor::Result ValueWriter::Int64(int64_t value)
    {
        CurrentValue().SetInt64(value);
        return FinishWrite();
    }

    Visitor::Result ValueWriter::Uint64(uint64_t value)
    {
        CurrentValue().SetUint64(value);
        return FinishWrite();
    }

    Visitor::Result ValueWriter::Double(double value)
    {
        CurrentValue().SetDouble(value);
        return FinishWrite();
    }

    Visitor::Result ValueWriter::String(VQStd::string_view value, Lifetime lifetime)
    {
        // Temporary text ends with the call, so it takes the copying setter.
        if (lifetime == Lifetime::Persistent)
        {
            CurrentValue().SetString(value);
        }
        else
        {
            CurrentValue().CopyFromString(value);
        }
        return FinishWrite();
    }

    Visitor::Result ValueWriter::RefCountedString(SharedStringType value, Lifetime)
    {
        CurrentValue().SetString(std::move(value));
        return FinishWrite();
    }

    Visitor::Result ValueWriter::OpaqueValue(OpaqueType& value)
    {
        CurrentValue() = Value::FromOpaqueValue(value);
        return FinishWrite();
    }

    // Expects the slot to have its container type already, since EndContainer compares against it.
    // The new entry refers to a slot inside the entry below it, which holds because a deque leaves
    // its elements in place when one is added at the end.
    Visitor::Result ValueWriter::OpenContainer()
    {
        m_entryStack.emplace_back(CurrentValue());
        return VisitorSuccess();
    }

    Visitor::Result ValueWriter::StartObject()
    {
        CurrentValue().SetObject();
        return OpenContainer();
    }

    Visitor::Result ValueWriter::StartArray()
    {
        CurrentValue().SetArray();
        return OpenContainer();
    }

    Visitor::Result ValueWriter::StartNode(VQ::Name name)
    {
        CurrentValue().SetNode(std::move(name));
        return OpenContainer();
    }

    Visitor::Result ValueWriter::RawStartNode(VQStd::string_view name, Lifetime)
    {
        return StartNode(VQ::Name(name));
    }

    // The key waits in the innermost entry until FinishWrite uses it; a second key before a value
    // replaces the first. For a nested container, as in Key("a"), StartObject, the key stays in
    // the parent's entry while the child collects its own, and is used when the child closes.
    Visitor::Result ValueWriter::Key(VQ::Name key)
    {
        if (m_entryStack.empty())
        {
            // No container to hold the key: it is dropped and the call fails.
            VQ_Assert(false, "Attempmted to push a key with no object");
            return VisitorFailure(VisitorErrorCode::InternalError, "VQ::Dom::ValueWriter: Key called without an open container");
        }
        ValueInfo& entry = m_entryStack.back();
        if (entry.m_container.IsArray())
        {
            VQ_Assert(false, "Attempted to push a key to an array");
        }
        entry.m_key = std::move(key);
        return VisitorSuccess();
    }

    Visitor::Result ValueWriter::RawKey(VQStd::string_view key, Lifetime)
    {
        return Key(VQ::Name(key));
    }

    // Passing zero elements makes a value written without a key fail the count check at the
    // closing call.
    Visitor::Result ValueWriter::EndObject(u64 attributeCount)
    {
        return EndContainer(Type::Object, attributeCount, 0);
    }

    Visitor::Result ValueWriter::EndArray(u64 elementCount)
    {
        return EndContainer(Type::Array, 0, elementCount);
    }

    Visitor::Result ValueWriter::EndNode(u64 attributeCount, u64 elementCount)
    {
        return EndContainer(Type::Node, attributeCount, elementCount);
    }

    namespace
    {
        //! The most entries a buffer keeps room for between containers: a large container's room goes with
        //! it or is freed, so that reading holds no second copy of a large array's size.
        constexpr std::size_t KeptBufferCapacity = 256;

        //! Gives the buffer's entries to the container at their count. A buffer that is full is handed over
        //! whole and made again with room for as many: a document's containers of one depth tend to be
        //! alike (the records of an array), so the next one then fills it exactly and is handed over too,
        //! each entry moved once and each container allocated once. Otherwise the container is allocated at
        //! the count and the buffer keeps its room for the next one.
        template<class Container>
        void TakeBuffer(Container& buffer, Container& target)
        {
            // With 10 entries in room for 10 the buffer is handed over and remade with room for
            // 10. If the next container has 7, they are moved out one by one and the room for 10
            // stays.
            if (buffer.size() == buffer.capacity())
            {
                target = std::move(buffer);
                buffer = Container();
                if (target.size() <= KeptBufferCapacity)
                {
                    buffer.reserve(target.size());
                }
                return;
            }
            target.assign(std::make_move_iterator(buffer.begin()), std::make_move_iterator(buffer.end()));
            buffer.clear();
            // Clearing keeps the capacity, so a buffer with room for 512 that held 300 entries has
            // to be replaced to release it.
            if (buffer.capacity() > KeptBufferCapacity)
            {
                buffer = Container();
            }
        }
    } // namespace

    // Needs at least one open container, as depth 0 would wrap the index. Growing the list can
    // move the buffers, so a reference from an earlier call must not be used after a deeper one.
    ValueWriter::ValueBuffer& ValueWriter::GetValueBuffer()
    {
        const std::size_t depth = m_entryStack.size();
        if (m_valueBuffers.size() < depth)
        {
            m_valueBuffers.resize(depth);
        }
        return m_valueBuffers[depth - 1];
    }

    // Every check comes before anything is moved, so a refused call leaves the container open with
    // its entries still buffered, and HasOpenContainer stays true.
    Visitor::Result ValueWriter::EndContainer(Type containerType, u64 attributeCount, u64 elementCount)
    {
        const char* endMethodName = containerType == Type::Object ? "EndObject" : containerType == Type::Array ? "EndArray" : "EndNode";
        if (containerType != Type::Object && containerType != Type::Array && containerType != Type::Node)
        {
            VQ_Assert(false, "Invalid container type specified");
            return VisitorFailure(VisitorErrorCode::InternalError, "VQ::Dom::ValueWriter: EndContainer called with invalid container type");
        }
        // Must come before GetValueBuffer, which can't be called with an empty stack.
        if (m_entryStack.empty())
        {
            return VisitorFailure(
                VisitorErrorCode::InternalError, VQStd::string::format("VQ::Dom::ValueWriter: %s called without a matching call", endMethodName));
        }
        ValueBuffer& buffer = GetValueBuffer();
        ValueInfo& entry = m_entryStack.back();
        Value& container = entry.m_container;
        if (container.GetType() != containerType)
        {
            return VisitorFailure(
                VisitorErrorCode::InternalError,
                VQStd::string::format("VQ::Dom::ValueWriter: %s called from within a different container type", endMethodName));
        }
        if (buffer.m_attributes.size() != attributeCount)
        {
            return VisitorFailure(
                VisitorErrorCode::InternalError,
                VQStd::string::format(
                    "VQ::Dom::ValueWriter: %s expected %llu attributes but received %zu attributes instead", endMethodName,
                    static_cast<unsigned long long>(attributeCount), buffer.m_attributes.size()));
        }
        if (buffer.m_elements.size() != elementCount)
        {
            return VisitorFailure(
                VisitorErrorCode::InternalError,
                VQStd::string::format(
                    "VQ::Dom::ValueWriter: %s expected %llu elements but received %zu elements instead", endMethodName,
                    static_cast<unsigned long long>(elementCount), buffer.m_elements.size()));
        }
        // The counts already match here, so an object never reaches the array branch below and an
        // array never reaches this one. Empty containers skip both and stay as their start call
        // set them.
        if (!buffer.m_attributes.empty())
        {
            TakeBuffer(buffer.m_attributes, container.GetMutableObject());
        }
        if (!buffer.m_elements.empty())
        {
            TakeBuffer(buffer.m_elements, container.GetMutableArray());
        }
        // Popped first so that FinishWrite sees the parent, whose pending value is the finished
        // container; for the outermost one the stack is now empty and the target already holds it.
        m_entryStack.pop_back();
        return FinishWrite();
    }
} // namespace VQ::Dom
