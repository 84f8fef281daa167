#pragma once
// A base class and a class derived from it, both with RTTI, that count their
// live objects: a test that loads into pointers to them sees a leaked or
// doubly destroyed object in the count.

#include <VqCore/RTTI/RTTI.h>

namespace VqTest
{
    inline int g_liveShapes = 0;

    struct Shape
    {
        VQ_RTTI(Shape, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F02}")
        Shape() { ++g_liveShapes; }
        Shape(const Shape&) = delete;
        Shape& operator=(const Shape&) = delete;
        virtual ~Shape() { --g_liveShapes; }
        int m_sides = 0;
    };

    struct Square : Shape
    {
        VQ_RTTI(Square, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F03}", Shape)
        float m_length = 0.0f;
    };
} // namespace VqTest
