/*
 * Declares two records that each carry a single message string. They share no base class and have
 * different type ids, so code can tell a capture error from a test error by type even though their
 * contents look alike.
 */
#pragma once
// The error texts frame-capture requests hand to scripts.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/RTTI/ReflectContext.h>
#include <VqCore/std/string/string.h>

namespace VQ::Render
{
    struct FrameCaptureError
    {
        VQ_RTTI(FrameCaptureError, "{F6B1A0C3-5D2E-4A47-8B19-3C4D5E6F7A81}")
        VQ_CLASS_ALLOCATOR(FrameCaptureError, VQ::SystemAllocator)
        static void Reflect(VQ::ReflectContext* context);
        virtual ~FrameCaptureError() = default;

        VQStd::string m_errorMessage;
    };

    // Must keep the member name m_errorMessage, which the shared reflection template uses.
    struct FrameCaptureTestError
    {
        VQ_RTTI(FrameCaptureTestError, "{0B2C3D4E-5F60-4718-8A9B-C0D1E2F3A4B5}")
        VQ_CLASS_ALLOCATOR(FrameCaptureTestError, VQ::SystemAllocator)
        static void Reflect(VQ::ReflectContext* context);
        virtual ~FrameCaptureTestError() = default;

        VQStd::string m_errorMessage;
    };
} // namespace VQ::Render
