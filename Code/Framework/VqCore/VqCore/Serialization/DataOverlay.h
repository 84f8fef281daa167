#pragma once
// The description of a data overlay: which provider holds the data of an
// element and the token by which that provider finds it. An element written
// as an overlay stores this description in place of its own data.

#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/containers.h>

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
} // namespace VQ
