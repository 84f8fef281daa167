#pragma once
// The generic document value: null, bool, 64-bit integers, double, string,
// object, array, node or an opaque payload. Scalars and strings of up to 14
// characters live inside the value; long strings, containers and opaque
// payloads are shared through counted pointers, so copies are cheap and share
// their containers until one of them is changed (copy on write: every mutable
// container accessor first gives the value its own copy of that level).
// Kind mismatches are reported as assertions and answered with a neutral result.

#include <VqCore/DOM/DomValueAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/string/string.h>

#include <any>
#include <array>
#include <initializer_list>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

namespace VQ::Dom
{
    class Value;
    class Object;
    class Array;
    class Node;
    class Path;
    class PathEntry;
    class Visitor;
    class VisitorError;
    class ValueWriter;
    enum class Lifetime : int;

    //! The payload of an opaque value.
    using OpaqueType = std::any;
    using SharedStringType = std::shared_ptr<const DomVector<char>>;
    using ObjectContainer = DomVector<std::pair<VQ::Name, Value>>;
    using ArrayContainer = DomVector<Value>;

    enum class Type
    {
        Null = 0,
        Bool = 1,
        Object = 2,
        Array = 3,
        String = 4,
        Int64 = 5,
        Uint64 = 6,
        Double = 7,
        Node = 8,
        Opaque = 9,
    };

    class Value
    {
    public:
        //! Up to 14 characters, a NUL and the length in the last byte.
        using ShortStringType = std::array<char, 16>;
        static constexpr std::size_t ShortStringCapacity = 14;

        using ValueType = std::variant<
            std::monostate,
            int64_t,
            uint64_t,
            double,
            bool,
            VQStd::string_view,
            SharedStringType,
            ShortStringType,
            std::shared_ptr<Object>,
            std::shared_ptr<Array>,
            std::shared_ptr<Node>,
            std::shared_ptr<OpaqueType>>;

        VQ_TYPE_INFO(Value, "{3E20677F-3B8E-4F89-B665-ED41D74F4799}")

        Value() = default;
        Value(const Value&) = default;
        Value(Value&&) noexcept = default;
        //! A value assigned, or moved, into a member or element of the very container it holds takes its own
        //! copy of that container, so that the container never holds itself; moved so, the source keeps
        //! what it held.
        Value& operator=(const Value& other);
        Value& operator=(Value&& other) noexcept;
        ~Value() = default;

        Value(signed char value) : m_value(int64_t(value)) {}
        Value(short value) : m_value(int64_t(value)) {}
        Value(int value) : m_value(int64_t(value)) {}
        Value(long value) : m_value(int64_t(value)) {}
        Value(long long value) : m_value(int64_t(value)) {}
        Value(unsigned char value) : m_value(uint64_t(value)) {}
        Value(unsigned short value) : m_value(uint64_t(value)) {}
        Value(unsigned int value) : m_value(uint64_t(value)) {}
        Value(unsigned long value) : m_value(uint64_t(value)) {}
        Value(unsigned long long value) : m_value(uint64_t(value)) {}
        Value(float value) : m_value(double(value)) {}
        Value(double value) : m_value(value) {}
        Value(bool value) : m_value(value) {}
        Value(VQStd::string_view stringView, bool copy);
        // A bare C string would otherwise silently become a bool.
        Value(const char*) = delete;
        explicit Value(SharedStringType sharedString);
        //! Only an OpaqueType itself: a converting parameter would make every
        //! copyable type, Value included, look convertible to a Value.
        template<class T, std::enable_if_t<std::is_same_v<std::decay_t<T>, OpaqueType>, int> = 0>
        explicit Value(T&& opaqueValue)
        {
            SetOpaqueValue(OpaqueType(std::forward<T>(opaqueValue)));
        }
        explicit Value(Type type);

        //! Exchanged with a value lying inside it (or it inside that one), the outer value takes the inner one's
        //! content and the containers it held go, the inner place with them.
        void Swap(Value& other) noexcept;

        // Kinds.
        Type GetType() const;
        bool IsNull() const;
        bool IsBool() const;
        bool IsTrue() const;
        bool IsFalse() const;
        bool IsInt() const;
        bool IsUint() const;
        bool IsDouble() const;
        bool IsNumber() const;
        bool IsString() const;
        bool IsObject() const;
        bool IsArray() const;
        bool IsNode() const;
        bool IsOpaqueValue() const;

        // Scalars.
        void SetNull();
        bool GetBool() const;
        void SetBool(bool value);
        int64_t GetInt64() const;
        void SetInt64(int64_t value);
        uint64_t GetUint64() const;
        void SetUint64(uint64_t value);
        double GetDouble() const;
        void SetDouble(double value);

        // Strings.
        VQStd::string_view GetString() const;
        std::size_t GetStringLength() const;
        //! Stores the view; the text must outlive this value and its copies.
        void SetString(VQStd::string_view value);
        void SetString(SharedStringType sharedString);
        void CopyFromString(VQStd::string_view value);

        // Opaque values.
        void SetOpaqueValue(OpaqueType value);
        static Value FromOpaqueValue(const OpaqueType& value);
        //! An empty payload for a value that is not opaque.
        const OpaqueType& GetOpaqueValue() const;

        // Container kinds.
        Value& SetObject();
        Value& SetArray();
        Value& SetNode(VQ::Name name);
        Value& SetNode(VQStd::string_view name);
        static Value CreateNode(VQ::Name nodeName);
        static Value CreateNode(VQStd::string_view nodeName);

        // Object operations (on a node: its properties).
        const ObjectContainer& GetObject() const;
        ObjectContainer& GetMutableObject();
        std::size_t MemberCount() const;
        std::size_t MemberCapacity() const;
        bool ObjectEmpty() const;
        ObjectContainer::const_iterator MemberBegin() const;
        ObjectContainer::const_iterator MemberEnd() const;
        ObjectContainer::iterator MutableMemberBegin();
        ObjectContainer::iterator MutableMemberEnd();
        ObjectContainer::const_iterator FindMember(VQ::Name name) const;
        ObjectContainer::const_iterator FindMember(VQStd::string_view name) const;
        ObjectContainer::iterator FindMutableMember(VQ::Name name);
        ObjectContainer::iterator FindMutableMember(VQStd::string_view name);
        bool HasMember(VQ::Name name) const;
        bool HasMember(VQStd::string_view name) const;
        Value& operator[](VQ::Name name);
        Value& operator[](VQStd::string_view name);
        const Value& operator[](VQ::Name name) const;
        const Value& operator[](VQStd::string_view name) const;
        Value& AddMember(VQ::Name name, const Value& value);
        Value& AddMember(VQStd::string_view name, const Value& value);
        Value& AddMember(VQ::Name name, Value&& value);
        Value& AddMember(VQStd::string_view name, Value&& value);
        Value& MemberReserve(std::size_t count);
        void RemoveAllMembers();
        void RemoveMember(VQ::Name name);
        void RemoveMember(VQStd::string_view name);
        ObjectContainer::iterator RemoveMember(ObjectContainer::const_iterator pos);
        ObjectContainer::iterator EraseMember(ObjectContainer::const_iterator pos);
        ObjectContainer::iterator EraseMember(ObjectContainer::const_iterator first, ObjectContainer::const_iterator last);
        ObjectContainer::iterator EraseMember(VQ::Name name);
        ObjectContainer::iterator EraseMember(VQStd::string_view name);

        // Array operations (on a node: its children).
        const ArrayContainer& GetArray() const;
        ArrayContainer& GetMutableArray();
        std::size_t ArraySize() const;
        std::size_t ArrayCapacity() const;
        bool IsArrayEmpty() const;
        ArrayContainer::const_iterator ArrayBegin() const;
        ArrayContainer::const_iterator ArrayEnd() const;
        ArrayContainer::iterator MutableArrayBegin();
        ArrayContainer::iterator MutableArrayEnd();
        Value& operator[](std::size_t index);
        const Value& operator[](std::size_t index) const;
        // Without these, a literal index would be ambiguous with the name forms.
        Value& operator[](int index) { return (*this)[static_cast<std::size_t>(index)]; }
        const Value& operator[](int index) const { return (*this)[static_cast<std::size_t>(index)]; }
        const Value& ArrayAt(std::size_t index) const;
        Value& MutableArrayAt(std::size_t index);
        Value& ArrayReserve(std::size_t count);
        Value& ArrayPushBack(Value value);
        Value& ArrayPopBack();
        ArrayContainer::iterator ArrayInsert(ArrayContainer::const_iterator insertPos, Value value);
        ArrayContainer::iterator ArrayInsert(ArrayContainer::const_iterator insertPos, ArrayContainer::const_iterator first, ArrayContainer::const_iterator last);
        ArrayContainer::iterator ArrayInsert(ArrayContainer::const_iterator insertPos, std::initializer_list<Value> values);
        ArrayContainer::iterator ArrayInsertRange(ArrayContainer::const_iterator insertPos, std::span<const Value> values);
        ArrayContainer::iterator ArrayErase(ArrayContainer::const_iterator pos);
        ArrayContainer::iterator ArrayErase(ArrayContainer::const_iterator first, ArrayContainer::const_iterator last);
        void ClearArray();

        // Node operations.
        const Node& GetNode() const;
        Node& GetMutableNode();
        VQ::Name GetNodeName() const;
        void SetNodeName(VQ::Name name);
        void SetNodeName(VQStd::string_view name);
        //! The node's first child that is not itself a node; null when there is none.
        Value GetNodeValue() const;
        void SetNodeValue(Value value);

        // Children by path entry and by path.
        Value& operator[](const PathEntry& entry);
        const Value& operator[](const PathEntry& entry) const;
        Value& operator[](const Path& path);
        const Value& operator[](const Path& path) const;
        const Value* FindChild(const PathEntry& entry) const;
        Value* FindMutableChild(const PathEntry& entry);
        const Value* FindChild(const Path& path) const;
        Value* FindMutableChild(const Path& path);

        //! Shallow: containers compare by identity (deep comparison is a utility).
        bool operator==(const Value& rhs) const;
        bool operator!=(const Value& rhs) const { return !(*this == rhs); }

        //! Feeds the value to the visitor depth first; the first failure ends the walk.
        VQ::Outcome<void, VisitorError> Accept(Visitor& visitor, bool copyStrings) const;
        std::unique_ptr<Visitor> GetWriteHandler();

        const ValueType& GetInternalValue() const { return m_value; }

    private:
        const Object& GetObjectInternal() const;
        Object& GetObjectInternal();
        const Array& GetArrayInternal() const;
        Array& GetArrayInternal();
        const Node& GetNodeInternal() const;
        Node& GetNodeInternal();
        const ObjectContainer* GetObjectContainer() const;
        ObjectContainer* GetMutableObjectContainer();
        const ArrayContainer* GetArrayContainer() const;
        ArrayContainer* GetMutableArrayContainer(const char* mismatchText);

        ValueType m_value;
    };
} // namespace VQ::Dom
