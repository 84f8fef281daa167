#include <VqFramework/DocumentPropertyEditor/Reflection/Visitor.h>

namespace VQ::Reflection
{
    void IReadWriteToRead::VisitObjectBegin(IObjectAccess& access, const IAttributes& attributes)
    {
        m_reader->VisitObjectBegin(access, attributes);
    }

    void IReadWriteToRead::VisitObjectEnd(IObjectAccess& access, const IAttributes& attributes)
    {
        m_reader->VisitObjectEnd(access, attributes);
    }

    void IReadWriteToRead::Visit(VQStd::string_view value, IStringAccess& access, const IAttributes& attributes)
    {
        m_reader->Visit(value, access, attributes);
    }

    void IReadWriteToRead::Visit(IArrayAccess& access, const IAttributes& attributes)
    {
        m_reader->Visit(static_cast<const IArrayAccess&>(access), attributes);
    }

    void IReadWriteToRead::Visit(IMapAccess& access, const IAttributes& attributes)
    {
        m_reader->Visit(static_cast<const IMapAccess&>(access), attributes);
    }

    void IReadWriteToRead::Visit(IDictionaryAccess& access, const IAttributes& attributes)
    {
        m_reader->Visit(static_cast<const IDictionaryAccess&>(access), attributes);
    }

    void IReadWriteToRead::Visit(long long value, const IEnumAccess& access, const IAttributes& attributes)
    {
        m_reader->Visit(value, access, attributes);
    }

    void IReadWriteToRead::Visit(IPointerAccess& access, const IAttributes& attributes)
    {
        m_reader->Visit(static_cast<const IPointerAccess&>(access), attributes);
    }

    void IReadWriteToRead::Visit(IBufferAccess& access, const IAttributes& attributes)
    {
        m_reader->Visit(static_cast<const IBufferAccess&>(access), attributes);
    }

    void IReadWriteToRead::Visit(const Data::Asset<Data::AssetData>& asset, IAssetAccess& access, const IAttributes& attributes)
    {
        m_reader->Visit(asset, static_cast<const IAssetAccess&>(access), attributes);
    }

    const Name DescriptorAttributes::Handler = Name::FromStringLiteral("Handler", nullptr);
    const Name DescriptorAttributes::Label = Name::FromStringLiteral("Label", nullptr);
    const Name DescriptorAttributes::Description = Name::FromStringLiteral("Description", nullptr);
    const Name DescriptorAttributes::SerializedPath = Name::FromStringLiteral("SerializedPath", nullptr);
    const Name DescriptorAttributes::Container = Name::FromStringLiteral("Container", nullptr);
    const Name DescriptorAttributes::ParentContainer = Name::FromStringLiteral("ParentContainer", nullptr);
    const Name DescriptorAttributes::ParentContainerInstance = Name::FromStringLiteral("ParentContainerInstance", nullptr);
    const Name DescriptorAttributes::ParentContainerCanBeModified = Name::FromStringLiteral("ParentContainerCanBeModified", nullptr);
    const Name DescriptorAttributes::ContainerElementOverride = Name::FromStringLiteral("ContainerElementOverride", nullptr);
    const Name DescriptorAttributes::ContainerIndex = Name::FromStringLiteral("ContainerIndex", nullptr);
    const Name DescriptorAttributes::ParentInstance = Name::FromStringLiteral("ParentInstance", nullptr);
    const Name DescriptorAttributes::ParentClassData = Name::FromStringLiteral("ParentClassData", nullptr);
} // namespace VQ::Reflection
