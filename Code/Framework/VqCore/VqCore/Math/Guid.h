#pragma once
// The platform's GUID record: the three integer fields in host order.

#include <VqCore/base.h>

struct _GUID
{
    VQ::u32 Data1;
    VQ::u16 Data2;
    VQ::u16 Data3;
    VQ::u8 Data4[8];
};
