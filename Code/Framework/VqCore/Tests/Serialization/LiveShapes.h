#pragma once
// A base class and two classes derived from it, all with RTTI, that count
// their live objects: a test that loads into pointers to them sees a leaked
// or doubly destroyed object in the count.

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

    //! A sibling of Square: neither class is the other's base.
    struct Circle : Shape
    {
        VQ_RTTI(Circle, "{3C1F5A20-8B71-4E0D-9A55-0D6E2B1C7F04}", Shape)
        double m_radius = 0.0;
        int m_segments = 0;
    };
} // namespace VqTest
