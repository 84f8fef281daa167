#pragma once
// How much of a property display refreshes after a change, in increasing
// depth, so that a request for a deeper refresh covers every shallower one.

#include <VqCore/base.h>

namespace VqToolsFramework
{
    enum PropertyModificationRefreshLevel : VQ::u32
    {
        RefreshNone = 0,
        RefreshValues = 1,
        RefreshAttributesAndValues = 2,
        RefreshEntireTree = 3,
        //! Rebuilds as RefreshEntireTree; owners may treat the content as new.
        RefreshEntireTreeNewContent = 4,
    };
} // namespace VqToolsFramework
