/*
 * Implements the DOM value, a variant holding a scalar, one of three string forms, a shared
 * container or a shared opaque payload. The position of the active alternative drives the type
 * queries, getters, comparison and visiting. Copies of a value share their containers, which keeps
 * copying cheap and lets Accept hold on to a container while a visitor writes to the value.
 * Strings may be borrowed, shared or stored inline, so the setters have to mind who owns the text
 * they are given.
 */
#include <VqCore/DOM/DomValue.h>

#include <VqCore/DOM/DomArray.h>
#include <VqCore/DOM/DomNode.h>
#include <VqCore/DOM/DomObject.h>
#include <VqCore/DOM/DomValueWriter.h>
#include <VqCore/DOM/DomVisitor.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/std/containers.h>

#include <cstring>
#include <functional>

namespace VQ::Dom
{
    namespace
    {
        // Positions of the alternatives in the value's variant. They are compared with index() and
        // used in std::get, so their order must match the order in which the variant lists its
        // types.
        enum Tag : std::size_t
        {
            TagNull = 0,
            TagInt64,
            TagUint64,
            TagDouble,
            TagBool,
            TagStringView,
            TagSharedString,
            TagShortString,
            TagObject,
            TagArray,
            TagNode,
            TagOpaque,
        };

        // Unlike a default view this one carries an address, so an empty string value made from it
        // has non-null data.
        constexpr VQStd::string_view EmptyText{ "" };

        // The text must not be longer than ShortStringCapacity; CopyFromString checks that before
        // calling. The result is a separate array, so the source may be the inline text about to
        // be replaced.
        Value::ShortStringType MakeShortString(VQStd::string_view text)
        {
            Value::ShortStringType shortString{};
            if (!text.empty()) // an empty view may carry no address at all
            {
                std::memcpy(shortString.data(), text.data(), text.size());
            }
            shortString[text.size()] = '\0';
            // The last byte keeps the length, so GetString needs no search for a terminator and
            // text with embedded zero characters keeps its full size.
            shortString.back() = static_cast<char>(text.size());
            return shortString;
        }
        bool Within(const char* at, VQStd::string_view text)
        {
            // The pointers may belong to unrelated buffers, where the built-in comparison has no
            // specified result; std::less gives a total order. For five characters at address 100,
            // the addresses 100 to 104 lie within and 105 does not.
            const std::less<const char*> before;
            return !text.empty() && !before(at, text.data()) && before(at, text.data() + text.size());
        }

        //! Whether `at` lies in text the value owns: its own string, or one of the strings and names that the
        //! containers it holds keep, at any depth. Walked with a list, not by recursion: documents nest deeply.
        //! An opaque payload cannot be looked into, and may hold the text: a value holding one counts as owning it.
        bool HoldsText(const Value& root, const char* at)
        {
            if (root.IsString())
            {
                return Within(at, root.GetString());
            }
            // The pointers on the list stay valid because nothing is changed during the walk. The
            // order of visits does not matter, since the first hit settles the answer.
            VQStd::vector<const Value*> pending{ &root };
            while (!pending.empty())
            {
                const Value& value = *pending.back();
                pending.pop_back();
                const Value::ValueType& held = value.GetInternalValue();
                // Tests member names at once and queues the member values and elements for later.
                // An object passes just members, an array just elements and a node both; a null
                // argument skips its loop.
                const auto walk = [&pending, at](const ObjectContainer* members, const ArrayContainer* elements)
                {
                    for (std::size_t index = 0; members && index < members->size(); ++index)
                    {
                        if (Within(at, (*members)[index].first.GetStringView()))
                        {
                            return true;
                        }
                        pending.push_back(&(*members)[index].second);
                    }
                    for (std::size_t index = 0; elements && index < elements->size(); ++index)
                    {
                        pending.push_back(&(*elements)[index]);
                    }
                    return false;
                };
                switch (held.index())
                {
                // Borrowed views are left to the default case: their text is owned elsewhere and
                // does not go away with this value.
                case TagSharedString:
                case TagShortString:
                    if (Within(at, value.GetString()))
                    {
                        return true;
                    }
                    break;
                case TagObject:
                    if (const auto& object = std::get<TagObject>(held); object && walk(&object->GetValues(), nullptr))
                    {
                        return true;
                    }
                    break;
                case TagArray:
                    if (const auto& array = std::get<TagArray>(held); array && walk(nullptr, &array->GetValues()))
                    {
                        return true;
                    }
                    break;
                case TagNode:
                    // A node can hold the text in its own name as well as in its properties and
                    // children.
                    if (const auto& node = std::get<TagNode>(held);
                        node && (Within(at, node->GetName().GetStringView()) || walk(&node->GetProperties(), &node->GetChildren())))
                    {
                        return true;
                    }
                    break;
                case TagOpaque:
                    if (std::get<TagOpaque>(held))
                    {
                        return true;
                    }
                    break;
                default:
                    break;
                }
            }
            return false;
        }
    } // namespace

    // Copies the members one level deep: nested containers are shared with the original, not
    // duplicated. Reserving first means a single allocation for the members.
    Object::Object(const Object& other)
    {
        m_values.reserve(other.m_values.size());
        m_values.insert(m_values.end(), other.m_values.begin(), other.m_values.end());
    }

    Array::Array(const Array& other)
    {
        m_values.reserve(other.m_values.size());
        m_values.insert(m_values.end(), other.m_values.begin(), other.m_values.end());
    }

    Node::Node(VQ::Name name)
        : m_name(std::move(name))
    {
    }

    Node::Node(const Node& other)
        : m_name(other.m_name)
    {
        m_properties.reserve(other.m_properties.size());
        m_properties.insert(m_properties.end(), other.m_properties.begin(), other.m_properties.end());
        m_children.reserve(other.m_children.size());
        m_children.insert(m_children.end(), other.m_children.begin(), other.m_children.end());
    }

    // Without copy the value merely refers to the caller's text, which must then outlive this
    // value and its copies.
    Value::Value(VQStd::string_view stringView, bool copy)
    {
        if (copy)
        {
            CopyFromString(stringView);
        }
        else
        {
            m_value = stringView;
        }
    }

    Value::Value(SharedStringType sharedString)
        : m_value(std::move(sharedString))
    {
    }

    // Gives the empty or zero value of the requested type, with a fresh container where one is
    // needed.
    Value::Value(Type type)
    {
        switch (type)
        {
        case Type::Null:
            break;
        case Type::Bool:
            m_value = false;
            break;
        case Type::Object:
            SetObject();
            break;
        case Type::Array:
            SetArray();
            break;
        case Type::String:
            m_value = EmptyText;
            break;
        case Type::Int64:
            m_value = int64_t(0);
            break;
        case Type::Uint64:
            m_value = uint64_t(0);
            break;
        case Type::Double:
            m_value = 0.0;
            break;
        case Type::Node:
            SetNode(VQ::Name());
            break;
        case Type::Opaque:
            // There is no payload to make an opaque value from, so where the assertion does not
            // stop the program the value stays null.
            VQ_Assert(false, "VQ::Dom::Value may not be constructed with an empty opaque type");
            break;
        }
    }

    // The three string alternatives are reported as one type, so callers cannot tell from it how
    // the text is stored.
    Type Value::GetType() const
    {
        switch (m_value.index())
        {
        case TagNull:
            return Type::Null;
        case TagInt64:
            return Type::Int64;
        case TagUint64:
            return Type::Uint64;
        case TagDouble:
            return Type::Double;
        case TagBool:
            return Type::Bool;
        case TagStringView:
        case TagSharedString:
        case TagShortString:
            return Type::String;
        case TagObject:
            return Type::Object;
        case TagArray:
            return Type::Array;
        case TagNode:
            return Type::Node;
        case TagOpaque:
            return Type::Opaque;
        default:
            VQ_Assert(false, "VQ::Dom::Value::GetType: m_value has an unexpected type");
            return Type::Null;
        }
    }

    bool Value::IsNull() const { return m_value.index() == TagNull; }
    bool Value::IsBool() const { return m_value.index() == TagBool; }
    bool Value::IsTrue() const { return IsBool() && std::get<bool>(m_value); }
    bool Value::IsFalse() const { return IsBool() && !std::get<bool>(m_value); }
    bool Value::IsInt() const { return m_value.index() == TagInt64; }
    bool Value::IsUint() const { return m_value.index() == TagUint64; }
    bool Value::IsDouble() const { return m_value.index() == TagDouble; }
    bool Value::IsNumber() const { return IsInt() || IsUint() || IsDouble(); }
    // Covers the borrowed, shared and inline forms alike.
    bool Value::IsString() const
    {
        const std::size_t tag = m_value.index();
        return tag == TagStringView || tag == TagSharedString || tag == TagShortString;
    }
    bool Value::IsObject() const { return m_value.index() == TagObject; }
    bool Value::IsArray() const { return m_value.index() == TagArray; }
    bool Value::IsNode() const { return m_value.index() == TagNode; }
    bool Value::IsOpaqueValue() const { return m_value.index() == TagOpaque; }

    void Value::SetNull() { m_value = std::monostate{}; }

    // Numbers are not converted: calling this on an integer 1 asserts and gives false.
    bool Value::GetBool() const
    {
        if (!IsBool())
        {
            VQ_Assert(false, "VQ::Dom::Value: Called GetBool on a non-bool type");
            return false;
        }
        return std::get<bool>(m_value);
    }

    void Value::SetBool(bool value) { m_value = value; }

    // Converts from each numeric form. An unsigned number above INT64_MAX wraps, so
    // 18446744073709551615 reads as -1.
    int64_t Value::GetInt64() const
    {
        switch (m_value.index())
        {
        case TagInt64:
            return std::get<int64_t>(m_value);
        case TagUint64:
            return static_cast<int64_t>(std::get<uint64_t>(m_value));
        case TagDouble:
            {
                // Truncation; NaN and out-of-range doubles give 0 or the nearest bound.
                const double d = std::get<double>(m_value);
                // NaN is the one value unequal to itself. It has to be caught first because it
                // would fail both range tests below and reach the cast, which is undefined for it.
                if (!(d == d))
                {
                    return 0;
                }
                // The literal rounds to 2 to the power 63 as a double, the first value that does
                // not fit. Testing with >= keeps it out of the cast.
                if (d >= 9223372036854775807.0)
                {
                    return INT64_MAX;
                }
                if (d <= -9223372036854775808.0)
                {
                    return INT64_MIN;
                }
                // In range by now, so the cast just drops the fraction: 2.9 gives 2 and -2.9 gives
                // -2.
                return static_cast<int64_t>(d);
            }
        default:
            VQ_Assert(false, "VQ::Dom::Value: Called GetInt on a non-numeric type");
            return 0;
        }
    }

    void Value::SetInt64(int64_t value) { m_value = value; }

    // Negative input wraps instead of clamping to zero, so an int64 of -1 reads as
    // 18446744073709551615 and a double of -1.5 gives the same.
    uint64_t Value::GetUint64() const
    {
        switch (m_value.index())
        {
        case TagInt64:
            return static_cast<uint64_t>(std::get<int64_t>(m_value));
        case TagUint64:
            return std::get<uint64_t>(m_value);
        case TagDouble:
            {
                const double d = std::get<double>(m_value);
                if (!(d == d))
                {
                    return 0;
                }
                // As a double this literal is 2 to the power 64, one past the largest result, so
                // equality must be clamped too.
                if (d >= 18446744073709551615.0)
                {
                    return UINT64_MAX;
                }
                // The lower bound is that of int64, because negative doubles pass through a signed
                // cast. Everything at or below it gives 9223372036854775808.
                if (d <= -9223372036854775808.0)
                {
                    return static_cast<uint64_t>(INT64_MIN);
                }
                // Negative doubles truncate toward zero as signed, then wrap as the int64 does.
                return d < 0 ? static_cast<uint64_t>(static_cast<int64_t>(d)) : static_cast<uint64_t>(d);
            }
        default:
            VQ_Assert(false, "VQ::Dom::Value: Called GetInt on a non-numeric type");
            return 0;
        }
    }

    void Value::SetUint64(uint64_t value) { m_value = value; }

    // Integers beyond 2 to the power 53 may lose their low digits: 9007199254740993 reads as
    // 9007199254740992.
    double Value::GetDouble() const
    {
        switch (m_value.index())
        {
        case TagInt64:
            return static_cast<double>(std::get<int64_t>(m_value));
        case TagUint64:
            return static_cast<double>(std::get<uint64_t>(m_value));
        case TagDouble:
            return std::get<double>(m_value);
        default:
            VQ_Assert(false, "VQ::Dom::Value: Called GetInt on a non-numeric type");
            return 0.0;
        }
    }

    void Value::SetDouble(double value) { m_value = value; }

    // Returns a view, not a copy. For inline text it points into this very object, so it ends when
    // the value is changed or destroyed; shared text lasts as long as some holder keeps it.
    VQStd::string_view Value::GetString() const
    {
        switch (m_value.index())
        {
        case TagStringView:
            return std::get<VQStd::string_view>(m_value);
        case TagSharedString:
            {
                const SharedStringType& shared = std::get<SharedStringType>(m_value);
                return shared ? VQStd::string_view(shared->data(), shared->size()) : VQStd::string_view();
            }
        case TagShortString:
            {
                const ShortStringType& shortString = std::get<ShortStringType>(m_value);
                // Read as unsigned because char may be signed, which would turn a length above 127
                // into a negative number.
                return VQStd::string_view(shortString.data(), static_cast<unsigned char>(shortString.back()));
            }
        default:
            VQ_Assert(false, "VQ::Dom::Value: Called GetString on a non-string type");
            return {};
        }
    }

    std::size_t Value::GetStringLength() const { return GetString().size(); }

    void Value::SetString(VQStd::string_view value)
    {
        // A view of the text this value owns would not outlive the assignment: it lets a shared text go, writes
        // the view over an inline one, and lets go the containers whose members, elements and names hold the
        // rest, and an opaque payload that may hold it. Such a view is copied; any other is kept as it is, uncopied.
        const std::size_t index = m_value.index();
        // Scalars and borrowed views own no text, so the walk through the contents is spared for
        // them.
        const bool owns = index == TagSharedString || index == TagShortString || index == TagObject || index == TagArray || index == TagNode ||
            index == TagOpaque;
        // Testing the first character is enough: a view of "bc" inside an owned "abcd" starts
        // within that text. A value with an opaque payload counts as the owner, so a non-empty
        // string set on it is copied.
        if (!value.empty() && owns && HoldsText(*this, value.data()))
        {
            CopyFromString(value);
            return;
        }
        // The value now borrows the text, and the caller has to keep it alive.
        m_value = value;
    }

    void Value::SetString(SharedStringType sharedString) { m_value = std::move(sharedString); }

    // Text up to ShortStringCapacity is stored inline without an allocation; longer text goes to a
    // shared, constant buffer that copies of the value can hold together.
    void Value::CopyFromString(VQStd::string_view value)
    {
        // Built before the old storage goes, so that the value's own text can be copied.
        if (value.size() > ShortStringCapacity)
        {
            SharedStringType shared = MakeDomShared<const DomVector<char>>(value.begin(), value.end());
            m_value = std::move(shared);
        }
        else
        {
            m_value = MakeShortString(value);
        }
    }

    // Takes over the caller's payload by moving it into a new box, whereas FromOpaqueValue copies
    // it.
    void Value::SetOpaqueValue(OpaqueType value) { m_value = MakeDomShared<OpaqueType>(std::move(value)); }

    Value Value::FromOpaqueValue(const OpaqueType& value)
    {
        Value result;
        result.m_value = MakeDomShared<OpaqueType>(value);
        return result;
    }

    // Gives a reference to a static empty payload when the value is not opaque or its box is null,
    // so the result can be used without a check. Otherwise the reference is good only while the
    // box lives.
    const OpaqueType& Value::GetOpaqueValue() const
    {
        static const OpaqueType s_empty;
        const auto* box = std::get_if<std::shared_ptr<OpaqueType>>(&m_value);
        return box && *box ? **box : s_empty;
    }

    // Installs a new empty object even if the value already holds one. Other values sharing the
    // old container keep it unchanged.
    Value& Value::SetObject()
    {
        m_value = MakeDomShared<Object>();
        return *this;
    }

    Value& Value::SetArray()
    {
        m_value = MakeDomShared<Array>();
        return *this;
    }

    // The name is taken by value, so it stays valid even when it was copied from the node being
    // replaced here.
    Value& Value::SetNode(VQ::Name name)
    {
        m_value = MakeDomShared<Node>(std::move(name));
        return *this;
    }

    Value& Value::SetNode(VQStd::string_view name) { return SetNode(VQ::Name(name)); }

    Value Value::CreateNode(VQ::Name nodeName)
    {
        Value result;
        result.SetNode(std::move(nodeName));
        return result;
    }

    Value Value::CreateNode(VQStd::string_view nodeName) { return CreateNode(VQ::Name(nodeName)); }

    // A shallow comparison. Strings are equal by content whatever their storage, and scalars by
    // value within the same alternative. Containers and opaque payloads are equal only if both
    // sides share the same one, so two separately built empty objects differ.
    bool Value::operator==(const Value& rhs) const
    {
        if (IsString() && rhs.IsString())
        {
            return GetString() == rhs.GetString();
        }
        // No numeric conversion takes place: a signed 1, an unsigned 1 and 1.0 are three different
        // values.
        if (m_value.index() != rhs.m_value.index())
        {
            return false;
        }
        switch (m_value.index())
        {
        case TagNull:
            return true;
        case TagInt64:
            return std::get<int64_t>(m_value) == std::get<int64_t>(rhs.m_value);
        case TagUint64:
            return std::get<uint64_t>(m_value) == std::get<uint64_t>(rhs.m_value);
        case TagDouble:
            // Follows floating-point rules, so a value holding NaN is not equal even to itself.
            return std::get<double>(m_value) == std::get<double>(rhs.m_value);
        case TagBool:
            return std::get<bool>(m_value) == std::get<bool>(rhs.m_value);
        case TagObject:
            return std::get<TagObject>(m_value) == std::get<TagObject>(rhs.m_value);
        case TagArray:
            return std::get<TagArray>(m_value) == std::get<TagArray>(rhs.m_value);
        case TagNode:
            return std::get<TagNode>(m_value) == std::get<TagNode>(rhs.m_value);
        case TagOpaque:
            return std::get<TagOpaque>(m_value) == std::get<TagOpaque>(rhs.m_value);
        default:
            return false;
        }
    }

    // Replays the value as visitor calls, depth first and in stored order, calling itself for
    // nested values. The first failure is returned at once, so a visitor may see a start call
    // without the matching end.
    Visitor::Result Value::Accept(Visitor& visitor, bool copyStrings) const
    {
        // Temporary tells the visitor that the text may be gone after the call, so it has to copy
        // what it keeps. Persistent lets it hold on to the text, which the caller must then keep
        // alive.
        const Lifetime lifetime = copyStrings ? Lifetime::Temporary : Lifetime::Persistent;
        switch (m_value.index())
        {
        case TagNull:
            return visitor.Null();
        case TagInt64:
            return visitor.Int64(std::get<int64_t>(m_value));
        case TagUint64:
            return visitor.Uint64(std::get<uint64_t>(m_value));
        case TagDouble:
            return visitor.Double(std::get<double>(m_value));
        case TagBool:
            return visitor.Bool(std::get<bool>(m_value));
        case TagStringView:
        case TagShortString:
            return visitor.String(GetString(), lifetime);
        case TagSharedString:
            // Passes the shared buffer itself rather than a view, so a visitor can keep a
            // reference to it instead of copying.
            return visitor.RefCountedString(std::get<SharedStringType>(m_value), lifetime);
        case TagObject:
        case TagNode:
            {
                // The visitor may write into this very value (a value written into itself through
                // its own write handler): the walk goes over a copy that shares the containers, so
                // that such a write detaches from them instead of freeing them under the walk.
                const Value walked(*this);
                const bool isNode = walked.IsNode();
                // Objects and nodes share this path because both hold named members. A node then
                // goes on to its children and reports two counts at the end: for two properties
                // and three children, EndNode gets 2 and 3.
                Visitor::Result result = isNode ? visitor.StartNode(walked.GetNodeInternal().GetName()) : visitor.StartObject();
                if (!result.IsSuccess())
                {
                    return result;
                }
                const ObjectContainer& members = *walked.GetObjectContainer();
                for (const auto& [name, value] : members)
                {
                    result = visitor.Key(name);
                    if (!result.IsSuccess())
                    {
                        return result;
                    }
                    result = value.Accept(visitor, copyStrings);
                    if (!result.IsSuccess())
                    {
                        return result;
                    }
                }
                if (!isNode)
                {
                    return visitor.EndObject(members.size());
                }
                const ArrayContainer& children = walked.GetNodeInternal().GetChildren();
                for (const Value& child : children)
                {
                    result = child.Accept(visitor, copyStrings);
                    if (!result.IsSuccess())
                    {
                        return result;
                    }
                }
                return visitor.EndNode(members.size(), children.size());
            }
        case TagArray:
            {
                const Value walked(*this); // as above: a write into this value detaches from the walked array
                Visitor::Result result = visitor.StartArray();
                if (!result.IsSuccess())
                {
                    return result;
                }
                const ArrayContainer& elements = walked.GetArrayInternal().GetValues();
                for (const Value& element : elements)
                {
                    result = element.Accept(visitor, copyStrings);
                    if (!result.IsSuccess())
                    {
                        return result;
                    }
                }
                return visitor.EndArray(elements.size());
            }
        case TagOpaque:
            {
                const auto& box = std::get<TagOpaque>(m_value);
                // A box can be null, and there is then nothing to dereference, so the visit fails
                // with an error.
                if (!box)
                {
                    return Visitor::VisitorFailure(VisitorErrorCode::InvalidData, "Opaque value without a payload");
                }
                return visitor.OpaqueValue(*box);
            }
        default:
            return Visitor::VisitorFailure(VisitorErrorCode::InvalidData, "Value with invalid type specified");
        }
    }

    // The writer is bound to this value and fills it as visitor calls arrive, so the value must
    // outlive the returned handler.
    std::unique_ptr<Visitor> Value::GetWriteHandler()
    {
        return std::make_unique<ValueWriter>(*this);
    }
} // namespace VQ::Dom
