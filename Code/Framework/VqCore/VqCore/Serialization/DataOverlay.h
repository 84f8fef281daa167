#pragma once
// The description of a data overlay: which provider holds the data of an
// element and the token by which that provider finds it. An element written
// as an overlay stores this description in place of its own data.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>

#include <utility>

namespace VQ
{
    struct DataOverlayToken
    {
        VQ_TYPE_INFO(DataOverlayToken, "{5C3A8E1F-7B24-4D9A-A6E0-2F81C4B9D763}")

        VQStd::vector<u8> m_dataUri; //!< reflected as "Uri"
    };

    struct DataOverlayInfo
    {
        VQ_TYPE_INFO(DataOverlayInfo, "{42DD05B6-19A8-4DEF-8718-8BF5CAC8828E}")

        u32 m_providerId = 0; //!< 0: no overlay
        DataOverlayToken m_dataToken;
    };

    //! Asked by the object stream writer for every member it writes, at the member's address (for a pointer
    //! member, the object it points to) and the member's type id: a handler that answers a provider id other
    //! than 0 claims the member, which is then written as that description instead of its own data.
    class DataOverlayInstanceRequests : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ByOrderedId;
        using BusIdType = std::pair<const void*, Uuid>;

        virtual ~DataOverlayInstanceRequests() = default;

        //! Fills info when the element's data lives with an overlay provider; leaves it alone otherwise.
        virtual void QueryOverlayInfo(DataOverlayInfo& info) = 0;
    };
    using DataOverlayInstanceMsgs = EBus<DataOverlayInstanceRequests>;

    class DataOverlayTarget;

    //! The provider that holds overlay data, addressed by its provider id: the object stream reader asks it for
    //! the data behind each overlay description it reads, and the provider fills the target with that data.
    class DataOverlayProviderRequests : public EBusTraits
    {
    public:
        static constexpr EBusAddressPolicy AddressPolicy = EBusAddressPolicy::ById;
        static constexpr EBusHandlerPolicy HandlerPolicy = EBusHandlerPolicy::Single;
        using BusIdType = u32;

        virtual ~DataOverlayProviderRequests() = default;

        //! Parses the data the token names into the target; leaving it empty loads nothing.
        virtual void ProvideOverlayData(DataOverlayTarget* dataTarget, const DataOverlayToken& dataToken) = 0;
    };
    using DataOverlayProviderMsgs = EBus<DataOverlayProviderRequests>;
} // namespace VQ
