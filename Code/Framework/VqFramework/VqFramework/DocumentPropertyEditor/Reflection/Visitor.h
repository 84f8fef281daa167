#pragma once
// Visitors of reflected values. A producer walks an object and hands each value
// to a visitor typewise: primitives as single visits, every other value as a
// begin/end pair that nests like the object tree. IReadWrite sees primitives by
// reference and may change them; IRead sees them by value, and one walk serves
// it through IReadWriteToRead. The access and attribute objects handed to a
// visit describe the value visited at that moment and must not be kept.

#include <VqCore/DOM/DomValue.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <string_view>

namespace VQ::Data
{
    class AssetData;
    template<class T>
    class Asset;
} // namespace VQ::Data

// The twelve primitives every visitor distinguishes, in the order of its operations.
#define VQ_REFLECTION_VISITOR_PRIMITIVES(X) \
    X(bool)                                 \
    X(char)                                 \
    X(signed char)                          \
    X(short)                                \
    X(int)                                  \
    X(long long)                            \
    X(unsigned char)                        \
    X(unsigned short)                       \
    X(unsigned int)                         \
    X(unsigned long long)                   \
    X(float)                                \
    X(double)

namespace VQ::Reflection
{
    //! The object a VisitObjectBegin or VisitObjectEnd is about.
    class IObjectAccess
    {
    public:
        virtual Uuid GetType() const = 0;
        //! "<unregistered type>" when the type is not described.
        virtual VQStd::string_view GetTypeName() const = 0;
        virtual void* Get() = 0;
        virtual const void* Get() const = 0;
    };

    //! The attributes attached to the value being visited, as (group, name, value) in stored order.
    class IAttributes
    {
    public:
        using IterationCallback = VQStd::function<void(Name group, Name name, const Dom::Value& value)>;

        //! The attribute of that name in the empty group.
        virtual const Dom::Value* Find(Name name) const = 0;
        //! The first attribute whose group and name both match (by hash); null when none.
        virtual const Dom::Value* Find(Name group, Name name) const = 0;
        virtual void ListAttributes(const IterationCallback& callback) const = 0;
    };

    // Access to strings, containers, enums, pointers, buffers and assets: no producer of this
    // system offers these yet; they keep the visit signatures stable.
    class IStringAccess;
    class IArrayAccess;
    class IMapAccess;
    class IDictionaryAccess;
    class IEnumAccess;
    class IPointerAccess;
    class IBufferAccess;
    class IAssetAccess;

    //! A visitor that may change what it visits; every operation defaults to doing nothing.
    class IReadWrite
    {
    public:
        virtual ~IReadWrite() = default;

#define VQ_REFLECTION_VISIT_BY_REFERENCE(T) \
    virtual void Visit(T&, const IAttributes&) {}
        VQ_REFLECTION_VISITOR_PRIMITIVES(VQ_REFLECTION_VISIT_BY_REFERENCE)
#undef VQ_REFLECTION_VISIT_BY_REFERENCE

        virtual void VisitObjectBegin(IObjectAccess&, const IAttributes&) {}
        virtual void VisitObjectEnd(IObjectAccess&, const IAttributes&) {}
        virtual void Visit(VQStd::string_view, IStringAccess&, const IAttributes&) {}
        virtual void Visit(IArrayAccess&, const IAttributes&) {}
        virtual void Visit(IMapAccess&, const IAttributes&) {}
        virtual void Visit(IDictionaryAccess&, const IAttributes&) {}
        virtual void Visit(long long, const IEnumAccess&, const IAttributes&) {}
        virtual void Visit(IPointerAccess&, const IAttributes&) {}
        virtual void Visit(IBufferAccess&, const IAttributes&) {}
        virtual void Visit(const Data::Asset<Data::AssetData>&, IAssetAccess&, const IAttributes&) {}
    };

    //! A read-only visitor. Enum values have no default: every reader must say what it does with them.
    class IRead
    {
    public:
        virtual ~IRead() = default;

#define VQ_REFLECTION_VISIT_BY_VALUE(T) \
    virtual void Visit(T, const IAttributes&) {}
        VQ_REFLECTION_VISITOR_PRIMITIVES(VQ_REFLECTION_VISIT_BY_VALUE)
#undef VQ_REFLECTION_VISIT_BY_VALUE

        virtual void VisitObjectBegin(const IObjectAccess&, const IAttributes&) {}
        virtual void VisitObjectEnd(const IObjectAccess&, const IAttributes&) {}
        virtual void Visit(VQStd::string_view, const IStringAccess&, const IAttributes&) {}
        virtual void Visit(const IArrayAccess&, const IAttributes&) {}
        virtual void Visit(const IMapAccess&, const IAttributes&) {}
        virtual void Visit(const IDictionaryAccess&, const IAttributes&) {}
        virtual void Visit(long long value, const IEnumAccess& access, const IAttributes& attributes) = 0;
        virtual void Visit(const IPointerAccess&, const IAttributes&) {}
        virtual void Visit(const IBufferAccess&, const IAttributes&) {}
        virtual void Visit(const Data::Asset<Data::AssetData>&, const IAssetAccess&, const IAttributes&) {}
    };

    //! Lets a read-only visitor take part in a read-write walk: every visit is passed on, primitives by value.
    class IReadWriteToRead : public IReadWrite
    {
    public:
        explicit IReadWriteToRead(IRead* reader)
            : m_reader(reader)
        {
        }

#define VQ_REFLECTION_VISIT_FORWARD(T)                                            \
    void Visit(T& value, const IAttributes& attributes) override               \
    {                                                                          \
        m_reader->Visit(static_cast<T>(value), attributes);                    \
    }
        VQ_REFLECTION_VISITOR_PRIMITIVES(VQ_REFLECTION_VISIT_FORWARD)
#undef VQ_REFLECTION_VISIT_FORWARD

        void VisitObjectBegin(IObjectAccess& access, const IAttributes& attributes) override;
        void VisitObjectEnd(IObjectAccess& access, const IAttributes& attributes) override;
        void Visit(VQStd::string_view value, IStringAccess& access, const IAttributes& attributes) override;
        void Visit(IArrayAccess& access, const IAttributes& attributes) override;
        void Visit(IMapAccess& access, const IAttributes& attributes) override;
        void Visit(IDictionaryAccess& access, const IAttributes& attributes) override;
        void Visit(long long value, const IEnumAccess& access, const IAttributes& attributes) override;
        void Visit(IPointerAccess& access, const IAttributes& attributes) override;
        void Visit(IBufferAccess& access, const IAttributes& attributes) override;
        void Visit(const Data::Asset<Data::AssetData>& asset, IAssetAccess& access, const IAttributes& attributes) override;

    private:
        IRead* m_reader;
    };

    //! Names of the attributes a producer reports beside a value's editor attributes.
    struct DescriptorAttributes
    {
        static const Name Handler;
        static const Name Label;
        static const Name Description;
        static const Name SerializedPath;
        static const Name Container;
        static const Name ParentContainer;
        static const Name ParentContainerInstance;
        static const Name ParentContainerCanBeModified;
        static const Name ContainerElementOverride;
        static const Name ContainerIndex;
        static const Name ParentInstance;
        static const Name ParentClassData;
    };
} // namespace VQ::Reflection
